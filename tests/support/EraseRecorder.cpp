#include "tests/support/EraseRecorder.h"

#include <mutex>

#include <unistd.h>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"
#include "platform/SystemTools.h"

namespace testsupport {

namespace {

std::mutex s_mutex;
QList<QByteArray> s_erased;
QString s_releaseFile;

QByteArray folderPath(int folder)
{
    QByteArray target(4096, '\0');
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder);
    const ssize_t length = readlink(link.constData(), target.data(), size_t(target.size()));
    return length > 0 ? target.left(length) : QByteArray();
}

void record(int folder, const char *name)
{
    const QByteArray path = folderPath(folder) + '/' + name;
    QString release;
    {
        std::lock_guard lock(s_mutex);
        s_erased.append(path);
        release = s_releaseFile;
    }
    if (release.isEmpty())
        return;
    release.replace(QStringLiteral("{name}"), platform::decodePath(name));
    const QByteArray releasePath = platform::encodePath(release);
    for (int i = 0; i < 6000 && access(releasePath.constData(), F_OK) != 0; ++i)
        usleep(10000);
}

QStringList s_removed;
QStringList s_flagsCleared;
QByteArray s_failing;

QString entryPath(int folder, const char *name)
{
    const QByteArray entry(name);
    return platform::decodePath(
        entry == "." ? folderPath(folder) : folderPath(folder) + '/' + entry);
}

bool recordRemoval(int folder, const char *name)
{
    const QString path = entryPath(folder, name);
    std::lock_guard lock(s_mutex);
    s_removed.append(path);
    return s_failing.isEmpty() || !QByteArray(name).contains(s_failing);
}

void recordFlagClearing(int folder, const char *name)
{
    const QString path = entryPath(folder, name);
    std::lock_guard lock(s_mutex);
    s_flagsCleared.append(path);
}

} // namespace

EraseRecorder::EraseRecorder()
{
    clear();
    platform::setSecureEraseSeamForTesting(&record);
}

EraseRecorder::~EraseRecorder()
{
    platform::setSecureEraseSeamForTesting(nullptr);
}

QList<QByteArray> EraseRecorder::erasedPaths() const
{
    std::lock_guard lock(s_mutex);
    return s_erased;
}

void EraseRecorder::clear()
{
    std::lock_guard lock(s_mutex);
    s_erased.clear();
    s_releaseFile.clear();
}

void EraseRecorder::holdUntilFileExists(const QString &releaseFile)
{
    std::lock_guard lock(s_mutex);
    s_releaseFile = releaseFile;
}

RemovalRecorder::RemovalRecorder()
{
    clear();
    platform::setRemovalSeamForTesting(&recordRemoval);
    platform::setFlagClearingSeamForTesting(&recordFlagClearing);
}

RemovalRecorder::~RemovalRecorder()
{
    platform::setRemovalSeamForTesting(nullptr);
    platform::setFlagClearingSeamForTesting(nullptr);
}

void RemovalRecorder::failWhenNameContains(const QByteArray &text)
{
    std::lock_guard lock(s_mutex);
    s_failing = text;
}

QStringList RemovalRecorder::removedPaths() const
{
    std::lock_guard lock(s_mutex);
    return s_removed;
}

QStringList RemovalRecorder::flagClearedPaths() const
{
    std::lock_guard lock(s_mutex);
    return s_flagsCleared;
}

void RemovalRecorder::clear()
{
    std::lock_guard lock(s_mutex);
    s_removed.clear();
    s_flagsCleared.clear();
    s_failing.clear();
}

} // namespace testsupport
