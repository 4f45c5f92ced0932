#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class TableView;
}

// The icons of a trash table's rows. An item that is a picture shows itself, decoded at the size
// it is drawn at (QImageReader::setScaledSize) on a worker thread, once per path, modification
// time and size; until then, and for everything else, it shows the workspace's icon of its kind.
// Only regular files are ever opened (a FIFO or a terminal would block), and nothing is read on
// the main thread but the item's attributes.
//
// One cache belongs to each table, as a child object of it (of(table)), and goes with it: its
// destructor drops the decodes still queued and waits for the running ones. Main thread only.
class TrashIconCache : public QObject
{
    Q_OBJECT
public:
    using Ready = std::function<void(const QImage &)>;

    explicit TrashIconCache(QObject *parent = nullptr);
    ~TrashIconCache() override;

    // The cache of `table`, made on first use.
    static TrashIconCache *of(platform::TableView *table);

    // The icon to draw now for the item at `path`, its longer side `longerSide` points. When the
    // item's picture is still being decoded, the kind's icon comes back now and `ready` is called
    // later, on the main thread, with the picture (it is not called for an item that proves to be
    // no picture: its kind's icon stays right).
    QImage icon(const QString &path, qreal longerSide, Ready ready = {});

    // For tests: whether no decode is queued or running, and how many have been started.
    bool isIdle() const { return m_pending == 0; }
    int decodesStarted() const { return m_decodesStarted; }

private:
    struct Key
    {
        QString path;
        int longerSide = 0;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.path, key.longerSide);
    }

    struct Entry
    {
        qint64 modified = 0; // st_mtim in nanoseconds
        qint64 size = -1;
        bool decoded = false;
        QImage picture; // null: no picture (or not decoded yet)
        std::vector<Ready> waiting;
    };

    // A decode to do, or done (picture set) on its way back to the main thread.
    struct Job
    {
        Key key;
        qint64 modified = 0;
        qint64 size = 0;
        QImage picture;
    };

    QImage kindIcon(const QString &path, int longerSide);
    void enqueue(Job job);
    void work();
    void takeResults();

    QHash<Key, Entry> m_entries;
    QHash<QPair<qint64, int>, QImage> m_kindIcons; // (QIcon::cacheKey, longer side)
    int m_pending = 0;
    int m_decodesStarted = 0;

    // The workers take the newest job first (the rows on screen were asked for last) and hand
    // their results back in batches: a scroll through a large Trash asks for thousands.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_jobs;
    std::vector<Job> m_results;
    bool m_resultsPosted = false;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// The picture of a regular file decoded at its drawn size (longer side `longerSide`, aspect kept),
// or a null image when the item is not a regular file or not a picture. Any thread.
QImage decodedTrashPicture(const QString &path, qreal longerSide);
