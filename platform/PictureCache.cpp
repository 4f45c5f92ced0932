#include "platform/PictureCache.h"

#include <QMetaObject>

#include <sys/stat.h>

#include "platform/Application.h"
#include "platform/PathCodec.h"

namespace platform {

namespace {

// Far more than one list's rows, and more pixels than any screen shows; past either the pictures
// made so far are dropped (to be made again when asked for) rather than grow without end.
constexpr qsizetype MaxEntries = 400000;
constexpr qint64 MaxBytes = qint64(256) << 20;

} // namespace

PictureCache::PictureCache(Maker maker, int workers, QObject *parent)
    : QObject(parent)
    , m_maker(std::move(maker))
    , m_workerCount(std::max(1, workers))
{ }

PictureCache::~PictureCache()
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

std::optional<SizedImage> PictureCache::picture(const QString &path, int variant, Ready ready)
{
    struct stat st
    {
    };
    // Only a regular file (a link to one counts) can give a picture; looking costs no open.
    if (!isSystemPath(path) || ::stat(encodePath(path).constData(), &st) != 0
        || !S_ISREG(st.st_mode))
        return SizedImage {};
    const Stamp stamp { st.st_dev, st.st_ino, qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };

    const Key key { path, variant };
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->stamp == stamp) {
        if (found->made)
            return found->picture;
        if (ready)
            found->waiting.push_back(std::move(ready));
        return std::nullopt;
    }

    // Not seen yet, or another file since: made anew.
    if (found == m_entries.end()) {
        if (m_entries.size() >= MaxEntries || m_bytes > MaxBytes)
            dropMadePictures();
        found = m_entries.insert(key, Entry {});
        ++m_pending;
    } else if (found->made) {
        ++m_pending;
    }
    found->stamp = stamp;
    if (found->made)
        m_bytes -= found->picture.image.sizeInBytes();
    found->made = false;
    found->picture = {};
    if (ready)
        found->waiting.push_back(std::move(ready));
    ++m_started;
    enqueue(Job { key, stamp, {} });
    return std::nullopt;
}

void PictureCache::dropMadePictures()
{
    m_entries.removeIf([](const auto &entry) { return entry.value().made; });
    m_bytes = 0;
}

void PictureCache::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Where the system gives fewer threads, those there are do the work; with none, the job
        // waits for a later request to start one (the cell keeps its icon meanwhile).
        while (int(m_workers.size()) < m_workerCount) {
            std::thread worker;
            if (!startThreadOrLog(worker, [this] { work(); }))
                break;
            m_workers.push_back(std::move(worker));
        }
    }
    m_wake.notify_one();
}

void PictureCache::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.back());
        m_jobs.pop_back();
        lock.unlock();
        job.picture = m_maker(job.key.path, job.key.variant);
        lock.lock();
        m_results.push_back(std::move(job));
        if (!m_resultsPosted) {
            m_resultsPosted = true;
            QMetaObject::invokeMethod(this, &PictureCache::takeResults, Qt::QueuedConnection);
        }
    }
}

void PictureCache::takeResults()
{
    std::vector<Job> results;
    {
        std::lock_guard lock(m_mutex);
        results.swap(m_results);
        m_resultsPosted = false;
    }
    for (Job &job : results) {
        auto found = m_entries.find(job.key);
        if (found == m_entries.end() || found->made || !(found->stamp == job.stamp))
            continue; // the picture of a changed file is on its way
        found->made = true;
        found->picture = std::move(job.picture);
        m_bytes += found->picture.image.sizeInBytes();
        --m_pending;
        const std::vector<Ready> waiting = std::move(found->waiting);
        found->waiting.clear();
        const SizedImage picture = found->picture; // a caller may ask again from its call
        for (const Ready &ready : waiting)
            ready(picture);
    }
}

} // namespace platform
