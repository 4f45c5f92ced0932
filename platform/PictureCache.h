#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Thumbnail.h"

namespace platform {

// Pictures of files made on worker threads, so that the main thread never decodes one: a cell,
// an icon or a preview shows something else meanwhile and takes the picture when it comes. Each
// picture is kept by path, by what the file is now (device, inode, size and modification time)
// and by a variant the maker is told (the size it draws at, say), and made again only when the
// file has changed. The picture asked for last is made first: the cells on screen were asked for
// last. Only regular files go to the maker (a link to one counts); a FIFO, a device or a folder is
// never opened and has no picture.
//
// The cache goes with its parent: its destructor drops what is still queued and waits for the
// pictures being made. Main thread only; the maker runs on the workers.
class PictureCache : public QObject
{
    Q_OBJECT
public:
    // Makes the picture of the regular file at path: a null image when it gives none. Any thread.
    using Maker = std::function<SizedImage(const QString &path, int variant)>;
    using Ready = std::function<void(const SizedImage &picture)>;

    PictureCache(Maker maker, int workers, QObject *parent = nullptr);
    ~PictureCache() override;

    // The picture of the file at path as it is now, once made: a null one when the file gives
    // none. Nothing while it is being made; `ready` then runs on the main thread once it is, with
    // the picture (a null one when the file gave none).
    std::optional<SizedImage> picture(const QString &path, int variant, Ready ready = {});

    // For tests and benchmarks: whether nothing is queued or being made, and how many pictures
    // have been started.
    bool isIdle() const { return m_pending == 0; }
    int picturesStarted() const { return m_started; }

private:
    struct Key
    {
        QString path;
        int variant = 0;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.path, key.variant);
    }

    // What the file was when its picture was asked for.
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds
        bool operator==(const Stamp &other) const = default;
    };

    struct Entry
    {
        Stamp stamp;
        bool made = false;
        SizedImage picture;
        std::vector<Ready> waiting;
    };

    // A picture to make, or made (picture set) on its way back to the main thread.
    struct Job
    {
        Key key;
        Stamp stamp;
        SizedImage picture;
    };

    void dropMadePictures();
    void enqueue(Job job);
    void work();
    void takeResults();

    Maker m_maker;
    int m_workerCount;
    QHash<Key, Entry> m_entries;
    int m_pending = 0;
    int m_started = 0;
    qint64 m_bytes = 0; // of the pictures made and kept

    // The workers take the newest job first and hand their results back in batches: a scroll
    // through a long list asks for thousands.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_jobs;
    std::vector<Job> m_results;
    bool m_resultsPosted = false;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace platform
