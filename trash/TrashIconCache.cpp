#include "trash/TrashIconCache.h"

#include <QIcon>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

#include "platform/FileManager.h"
#include "platform/TableView.h"
#include "platform/Workspace.h"
#include "trash/TrashListView.h"

namespace {

// Far more than one scan's rows; past it the cache starts afresh rather than grow without end.
constexpr qsizetype MaxEntries = 400000;

QImage scaledTo(const QImage &image, qreal longerSide)
{
    if (image.isNull())
        return image;
    const QSize target = scaledIconSize(image.size(), longerSide).toSize().expandedTo(QSize(1, 1));
    if (image.size() == target)
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage decodedTrashPicture(const QString &path, qreal longerSide)
{
    const std::unique_ptr<QFile> file
        = platform::FileManager::defaultManager().openRegularFileForReading(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    // Where the format tells its size up front, the decoder works at the drawn size (a JPEG
    // decodes at an eighth of its size and is scaled from there).
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(scaledIconSize(size, longerSide).toSize().expandedTo(QSize(1, 1)));
    return scaledTo(reader.read(), longerSide);
}

TrashIconCache::TrashIconCache(QObject *parent)
    : QObject(parent)
{ }

TrashIconCache::~TrashIconCache()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

TrashIconCache *TrashIconCache::of(platform::TableView *table)
{
    if (!table)
        return nullptr;
    auto *cache = table->findChild<TrashIconCache *>(QString(), Qt::FindDirectChildrenOnly);
    return cache ? cache : new TrashIconCache(table);
}

QImage TrashIconCache::icon(const QString &path, qreal longerSide, Ready ready)
{
    const int side = qRound(longerSide);
    struct stat st
    {
    };
    // Only a regular file (a link to one counts) can be a picture; anything else is its kind.
    if (!platform::isSystemPath(path) || ::stat(platform::encodePath(path).constData(), &st) != 0
        || !S_ISREG(st.st_mode))
        return kindIcon(path, side);
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const qint64 size = qint64(st.st_size);

    const Key key { path, side };
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->modified == modified && found->size == size) {
        if (found->decoded)
            return found->picture.isNull() ? kindIcon(path, side) : found->picture;
        if (ready)
            found->waiting.push_back(std::move(ready));
        return kindIcon(path, side);
    }

    // Not seen yet, or changed since: decode it anew, the latest request first (the rows on
    // screen were asked for last).
    if (found == m_entries.end()) {
        if (m_entries.size() >= MaxEntries)
            m_entries.removeIf([](const auto &entry) { return entry.value().decoded; });
        found = m_entries.insert(key, Entry {});
        ++m_pending;
    } else if (found->decoded) {
        ++m_pending;
    }
    found->modified = modified;
    found->size = size;
    found->decoded = false;
    found->picture = QImage();
    if (ready)
        found->waiting.push_back(std::move(ready));
    ++m_decodesStarted;
    enqueue(Job { key, modified, size, QImage() });
    return kindIcon(path, side);
}

void TrashIconCache::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (m_workers.empty()) {
            // A picture decodes at an eighth of its size in a few milliseconds: two workers keep
            // up with any scrolling and leave the processor to the drawing.
            const int count = std::clamp(QThread::idealThreadCount() - 1, 1, 2);
            for (int i = 0; i < count; ++i)
                m_workers.emplace_back([this] { work(); });
        }
    }
    m_wake.notify_one();
}

void TrashIconCache::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.back());
        m_jobs.pop_back();
        lock.unlock();
        job.picture = decodedTrashPicture(job.key.path, job.key.longerSide);
        lock.lock();
        m_results.push_back(std::move(job));
        if (!m_resultsPosted) {
            m_resultsPosted = true;
            QMetaObject::invokeMethod(this, &TrashIconCache::takeResults, Qt::QueuedConnection);
        }
    }
}

void TrashIconCache::takeResults()
{
    std::vector<Job> results;
    {
        std::lock_guard lock(m_mutex);
        results.swap(m_results);
        m_resultsPosted = false;
    }
    for (const Job &job : results) {
        auto found = m_entries.find(job.key);
        if (found == m_entries.end() || found->decoded || found->modified != job.modified
            || found->size != job.size)
            continue; // a newer decode of a changed file is on its way
        found->decoded = true;
        found->picture = job.picture;
        --m_pending;
        std::vector<Ready> waiting = std::move(found->waiting);
        found->waiting.clear();
        if (job.picture.isNull())
            continue;
        for (const Ready &ready : waiting)
            ready(job.picture);
    }
}

QImage TrashIconCache::kindIcon(const QString &path, int longerSide)
{
    const QIcon icon = platform::Workspace::shared().iconForFile(path);
    const QPair<qint64, int> key { icon.cacheKey(), longerSide };
    auto found = m_kindIcons.constFind(key);
    if (found != m_kindIcons.constEnd())
        return *found;
    const QSize available = icon.actualSize(QSize(64, 64));
    return *m_kindIcons.insert(key, scaledTo(icon.pixmap(available).toImage(), longerSide));
}
