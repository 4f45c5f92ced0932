#include "platform/FileManager.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"
#include "platform/TreeMove.h"

namespace platform {

namespace {

// The system form of a path; false for one that has none (empty, or holding U+0000).
bool systemForm(const QString &path, QByteArray *bytes)
{
    if (!isSystemPath(path))
        return false;
    *bytes = encodePath(path);
    return true;
}

// The name of the user with this uid, empty when the password database does not know it.
QString userNameForUid(uid_t uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    for (;;) {
        passwd entry {};
        passwd *result = nullptr;
        const int error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || result == nullptr || result->pw_name == nullptr)
            return {};
        return decodePath(result->pw_name);
    }
}

std::optional<uid_t> uidFromEnvironment(const char *name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong uid = value.toULongLong(&ok);
    if (!ok || uid > static_cast<qulonglong>(static_cast<uid_t>(-1)))
        return std::nullopt;
    return static_cast<uid_t>(uid);
}

// Removes (parentFd, name) with everything below it, never following a link and never entering
// another file system: a mount point stays, and the removal reports failure. Nothing there to
// remove is a failure too.
bool removeAt(int parentFd, const char *name)
{
    struct stat st
    {
    };
    return fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0
        && removeTreeAt(parentFd, QByteArray(name));
}

// The folder that holds a path and the path's last component ("." and "/" for the folder of a
// bare name and of a name under the root); false for a path that names no item of a folder.
bool splitPath(const QByteArray &path, QByteArray *folder, QByteArray *name)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    *folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : trimmed.left(slash);
    *name = slash < 0 ? trimmed : trimmed.mid(slash + 1);
    return !name->isEmpty() && *name != "." && *name != "..";
}

// An item's folder, open, with what it is; false when it cannot be opened. A folder this process
// may only search (no read access) is held to search it: names in it can still be examined,
// renamed and removed, but it cannot be listed or flushed.
struct OpenFolder
{
    int fd = -1;
    struct stat st
    {
    };
    QByteArray name; // the item's name in it
    OpenFolder() = default;
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool open(const QByteArray &path)
    {
        QByteArray folder;
        if (!splitPath(path, &folder, &name))
            return false;
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 && fstat(fd, &st) == 0;
    }
};

bool removePath(const QByteArray &path)
{
    OpenFolder folder;
    return folder.open(path) && removeAt(folder.fd, folder.name.constData());
}

// Set at the end of the run: moves across devices stop copying (see cancelMovesInProgress).
std::atomic<bool> s_movesCancelled { false };
std::mutex s_movesMutex;
std::condition_variable s_movesEnded;
int s_movesInFlight = 0; // moves across devices under way; guarded by s_movesMutex

// Counts one move across devices while it is under way.
class MoveInFlight
{
public:
    MoveInFlight()
    {
        std::lock_guard lock(s_movesMutex);
        ++s_movesInFlight;
    }
    ~MoveInFlight()
    {
        std::lock_guard lock(s_movesMutex);
        --s_movesInFlight;
        s_movesEnded.notify_all();
    }
    MoveInFlight(const MoveInFlight &) = delete;
    MoveInFlight &operator=(const MoveInFlight &) = delete;
};

// Whether the folder open as fd is the item `item` describes or lies below it.
bool isWithin(int fd, const struct stat &item)
{
    int current = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool within = false;
    while (current >= 0) {
        struct stat here
        {
        }, parent {};
        if (fstat(current, &here) != 0)
            break;
        if (here.st_dev == item.st_dev && here.st_ino == item.st_ino) {
            within = true;
            break;
        }
        const int up = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (up < 0 || fstat(up, &parent) != 0
            || (parent.st_dev == here.st_dev && parent.st_ino == here.st_ino)) {
            if (up >= 0)
                ::close(up);
            break; // the root
        }
        ::close(current);
        current = up;
    }
    if (current >= 0)
        ::close(current);
    return within;
}

std::atomic<const FileManager::MoveSeam *> s_moveSeam { nullptr };

int renameNoReplace(int fromParent, const char *from, int toParent, const char *to)
{
    if (renameat2(fromParent, from, toParent, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without RENAME_NOREPLACE: check, then rename. (EINVAL also means a move into
    // the item's own subtree, which rename refuses in turn.)
    struct stat st
    {
    };
    if (fstatat(toParent, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(fromParent, from, toParent, to);
}

// What identifies a process for as long as it runs: its id, and the time it started after boot
// (a later process given the same id starts later). Read from /proc/<pid>/stat; nothing for a
// process that is gone or has ended (a zombie waiting to be reaped).
std::optional<quint64> processStartTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // After the command in brackets (which may hold anything): state, then 18 fields up to the
    // start time.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    return ok ? std::optional<quint64>(start) : std::nullopt;
}

const QByteArray TemporaryPrefix = ".dovrel-move-";

// The temporary name of a move's copy: the prefix, this process's id and start time, a counter
// and a random part, so that the next tidy can tell the copy of a process that is gone.
QByteArray temporaryName()
{
    static const quint64 started = processStartTime(getpid()).value_or(0);
    static std::atomic<unsigned> counter { 0 };
    return TemporaryPrefix + QByteArray::number(qint64(getpid())) + '-'
        + QByteArray::number(started) + '-' + QByteArray::number(counter++) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// Whether a name is the temporary copy of a process that has ended.
bool isLeftoverOfEndedProcess(const QByteArray &name)
{
    if (!name.startsWith(TemporaryPrefix))
        return false;
    const QList<QByteArray> parts = name.mid(TemporaryPrefix.size()).split('-');
    if (parts.size() != 4)
        return false;
    bool pidOk = false, startOk = false;
    const qint64 pid = parts[0].toLongLong(&pidOk);
    const quint64 start = parts[1].toULongLong(&startOk);
    if (!pidOk || !startOk || pid <= 0)
        return false;
    const std::optional<quint64> running = processStartTime(pid);
    return !running || *running != start;
}

// The problem a failed rename into the folder open at toFolder stands for: EINVAL is a folder
// moved into its own subtree.
FileManager::MoveProblem problemOfRename(int error, int toFolder)
{
    return error == EINVAL ? FileManager::MoveProblem::IntoItself
                           : moveProblemOfError(error, toFolder);
}

// Whether `path` leads to the folder `folder` describes (the same device and inode).
bool leadsTo(const QByteArray &path, const struct stat &folder)
{
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st
    {
    };
    const bool same = fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == folder.st_dev
        && st.st_ino == folder.st_ino;
    if (fd >= 0)
        ::close(fd);
    return same;
}

// What the file system of the folder open at fd has left for an unprivileged writer: bytes and
// items, each nothing where it keeps no count (a ramfs has neither).
struct Room
{
    std::optional<quint64> bytes;
    std::optional<quint64> items;
};
Room roomLeft(int fd)
{
    struct statvfs status
    {
    };
    Room room;
    if (fstatvfs(fd, &status) != 0)
        return room;
    if (status.f_blocks > 0)
        room.bytes = quint64(status.f_bavail) * quint64(status.f_frsize);
    if (status.f_files > 0)
        room.items = quint64(status.f_favail);
    return room;
}

// A move across devices whose copy stands in place, flushed: what the removal of its source needs.
struct CopyInPlace
{
    int fromFolder = -1;
    QByteArray fromName;
    int toFolder = -1;
    QByteArray toFolderPath;
    QByteArray toName;
    struct stat destination
    {
    };
    CopiedEntries copied;
    std::optional<ItemIdentity> created;
    dev_t createdDevice = 0;
    ino_t createdInode = 0;
};

// The end of a move across devices: only while the destination's path still leads to the folder
// the copy was made in (a volume detached meanwhile does not) and the copy stands there may
// anything of the source go, and then only entry by entry as each is still the one copied.
FileManager::MoveResult finishAcrossDevices(CopyInPlace &move, FileManager::MoveReport *report)
{
    using Result = FileManager::MoveResult;
    const MoveInFlight inFlight;
    struct stat placed
    {
    };
    if (!leadsTo(move.toFolderPath, move.destination)
        || fstatat(move.toFolder, move.toName.constData(), &placed, AT_SYMLINK_NOFOLLOW) != 0
        || placed.st_dev != move.createdDevice || placed.st_ino != move.createdInode) {
        if (move.created)
            removeTreeAt(move.toFolder, move.toName, move.created);
        report->problem = FileManager::MoveProblem::DestinationGone;
        return Result::Failed;
    }
    const CopiedRemoval removal = removeCopiedTreeAt(move.fromFolder, move.fromName, &move.copied);
    report->stayed = removal.stays;
    report->stayedCount = removal.stayCount;
    if (removal.stayCount == 0)
        return Result::Moved;
    // What cannot be removed of the source after all leaves the copy in place, to be seen there.
    return removal.resisted ? Result::SourceRemains : Result::MovedInPart;
}

// The copy of a move across devices: the whole item looked at first, then a flushed copy under a
// temporary name in the destination's folder, each entry's identity recorded as it is copied,
// renamed into place while the destination is free, the folder flushed. Held, with `move` filled
// in, once the copy stands in place; any other result leaves the source whole and nothing made.
FileManager::MoveResult copyAcrossDevices(int fromFolder, const QByteArray &fromName, int toFolder,
    const QByteArray &toFolderPath, const QByteArray &toName, FileManager::MoveReport *report,
    CopyInPlace *move)
{
    using Result = FileManager::MoveResult;
    using Problem = FileManager::MoveProblem;
    const MoveInFlight inFlight;
    auto refuse = [report](Result result, Problem problem, int error, const QByteArray &entry) {
        report->problem = problem;
        report->error = error;
        report->entry = decodePath(entry);
        return result;
    };
    if (s_movesCancelled.load())
        return refuse(Result::Failed, Problem::Cancelled, ECANCELED, {});
    struct stat item
    {
    }, existing {}, destination {};
    if (fstatat(fromFolder, fromName.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || fstat(toFolder, &destination) != 0)
        return refuse(Result::Failed, Problem::Other, errno, {});
    if (fstatat(toFolder, toName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return refuse(Result::Failed, Problem::NameTaken, EEXIST, {});
    if (S_ISDIR(item.st_mode) && isWithin(toFolder, item))
        return refuse(Result::Failed, Problem::IntoItself, EINVAL, {});

    // Nothing is copied of an item that could not be removed whole afterwards, nor of a volume
    // mounted in it (the copy would take the volume's contents and the removal empty it), nor of
    // one that cannot fit.
    const TreeSurvey survey = surveyTreeAt(fromFolder, fromName);
    switch (survey.verdict) {
    case TreeSurvey::HoldsMountPoint:
        return refuse(Result::HoldsMountPoint, Problem::MountPoint, EBUSY, survey.entry);
    case TreeSurvey::NotRemovable:
        return refuse(Result::NotRemovable, Problem::NotRemovable, EPERM, survey.entry);
    case TreeSurvey::HoldsSpecialFile:
        return refuse(Result::Failed, Problem::SpecialFile, 0, survey.entry);
    case TreeSurvey::Whole:
        break;
    }
    const Room room = roomLeft(toFolder);
    if (room.bytes && *room.bytes < survey.allocatedBytes)
        return refuse(Result::Failed, Problem::DoesNotFit, ENOSPC, {});
    if (room.items && *room.items < survey.items)
        return refuse(Result::Failed, Problem::NoInodesLeft, ENOSPC, {});

    const FileManager::MoveSeam *seam = s_moveSeam.load();
    CopiedEntries copied;
    TreeCopy copy;
    copy.flush = true;
    copy.cancelled = [] { return s_movesCancelled.load(); };
    copy.copied = &copied;
    if (seam && seam->entryCopied)
        copy.entryCopied
            = [seam](const QByteArray &entry) { seam->entryCopied(decodePath(entry)); };
    QByteArray temporary;
    bool whole = false;
    for (int attempt = 0; attempt < 16 && !copy.created; ++attempt) {
        temporary = temporaryName();
        copy.problem = Problem::None;
        copy.error = 0;
        whole = copyTreeAt(fromFolder, fromName, toFolder, temporary, &copy);
        if (copy.created || copy.error != EEXIST || !copy.problemEntry.isEmpty())
            break;
    }
    // What the copy made, found by its identity wherever it stands.
    auto removeCopy = [&](const QByteArray &name) {
        if (copy.created)
            removeTreeAt(toFolder, name, copy.created);
    };
    if (!whole) {
        removeCopy(temporary);
        return refuse(Result::Failed, copy.problem, copy.error, copy.problemEntry);
    }
    if (seam && seam->afterCopy)
        seam->afterCopy(decodePath(toFolderPath + '/' + temporary));
    // Cancelled, the copy does not go into place; once in place, the move is finished.
    if (s_movesCancelled.load()) {
        removeCopy(temporary);
        return refuse(Result::Failed, Problem::Cancelled, ECANCELED, {});
    }
    if (renameNoReplace(toFolder, temporary.constData(), toFolder, toName.constData()) != 0) {
        const int error = errno;
        removeCopy(temporary);
        return refuse(Result::Failed, problemOfRename(error, toFolder), error, {});
    }
    if (fsync(toFolder) != 0) {
        const int error = errno;
        removeCopy(toName);
        return refuse(Result::Failed, Problem::Other, error, {});
    }
    *move = CopyInPlace { fromFolder, fromName, toFolder, toFolderPath, toName, destination,
        std::move(copied), copy.created, copy.createdDevice, copy.createdInode };
    return Result::Held;
}

bool isExistingDirectory(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString systemRoot()
{
    QString root = decodePath(qgetenv("DOVREL_SYSTEM_ROOT"));
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString rootedPath(const QString &macPath)
{
    return systemRoot() + macPath;
}

QString loginName()
{
    for (const char *variable : { "PKEXEC_UID", "SUDO_UID" }) {
        if (const std::optional<uid_t> uid = uidFromEnvironment(variable)) {
            const QString name = userNameForUid(*uid);
            if (!name.isEmpty())
                return name;
        }
    }
    const uid_t uid = getuid();
    QString name = userNameForUid(uid);
    if (name.isEmpty())
        name = decodePath(qgetenv("USER"));
    if (name.isEmpty())
        name = QString::number(uid);
    return name;
}

uid_t loginUid()
{
    const QByteArray name = encodePath(loginName());
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd *result = nullptr;
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        return result->pw_uid;
    return getuid();
}

FileManager &FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

bool FileManager::fileExistsAtPath(const QString &path, bool *isDirectory) const
{
    QByteArray bytes;
    struct stat st
    {
    };
    const bool exists = systemForm(path, &bytes) && ::stat(bytes.constData(), &st) == 0;
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(st.st_mode);
    return exists;
}

bool FileManager::itemIsMissingAtPath(const QString &path) const
{
    QByteArray bytes;
    struct stat st
    {
    };
    if (!systemForm(path, &bytes))
        return false;
    return ::stat(bytes.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::optional<FileAttributes> FileManager::attributesOfItemAtPath(const QString &path) const
{
    QByteArray bytes;
    struct stat st
    {
    };
    if (!systemForm(path, &bytes) || ::lstat(bytes.constData(), &st) != 0)
        return std::nullopt;
    FileAttributes attributes;
    attributes.isDirectory = S_ISDIR(st.st_mode);
    attributes.isSymbolicLink = S_ISLNK(st.st_mode);
    attributes.isRegularFile = S_ISREG(st.st_mode);
    attributes.size = static_cast<quint64>(st.st_size);
    attributes.permissions = st.st_mode & 07777;
    attributes.modificationDate = QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    attributes.owner = st.st_uid;
    attributes.device = static_cast<quint64>(st.st_dev);
    attributes.inode = static_cast<quint64>(st.st_ino);
    attributes.creationDate = attributes.modificationDate;
    struct statx birth
    {
    };
    if (statx(AT_FDCWD, bytes.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &birth) == 0
        && (birth.stx_mask & STATX_BTIME))
        attributes.creationDate = QDateTime::fromMSecsSinceEpoch(
            qint64(birth.stx_btime.tv_sec) * 1000 + birth.stx_btime.tv_nsec / 1000000, Qt::UTC);
    return attributes;
}

QStringList FileManager::contentsOfDirectoryAtPath(const QString &path, bool *ok) const
{
    std::vector<QByteArray> names;
    QByteArray bytes;
    const int fd = systemForm(path, &bytes)
        ? ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
        : -1;
    const bool read = fd >= 0 && readFolderNames(fd, &names);
    if (fd >= 0)
        ::close(fd);
    if (ok)
        *ok = read;
    QStringList result;
    if (!read)
        return result;
    result.reserve(static_cast<qsizetype>(names.size()));
    for (const QByteArray &name : names)
        result.append(decodePath(name));
    return result;
}

bool FileManager::createDirectoryAtPath(const QString &path, bool withIntermediateDirectories) const
{
    QByteArray target;
    if (!systemForm(path, &target))
        return false;
    if (!withIntermediateDirectories)
        return ::mkdir(target.constData(), 0777) == 0;

    // Each ancestor in turn; one that exists already (as a folder, or a link to one) is fine.
    qsizetype slash = target.startsWith('/') ? 1 : 0;
    for (;;) {
        slash = target.indexOf('/', slash);
        const QByteArray prefix = slash < 0 ? target : target.left(slash);
        if (!prefix.isEmpty() && ::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
        ++slash;
    }
    return isExistingDirectory(target);
}

FileManager::MoveResult FileManager::moveItem(
    const QString &from, const QString &to, MoveReport *report) const
{
    MoveReport ignored;
    MoveReport &told = report ? *report : ignored;
    told = MoveReport();
    QByteArray source, destination;
    OpenFolder fromFolder, toFolder;
    if (!systemForm(from, &source) || !systemForm(to, &destination) || !fromFolder.open(source)
        || !toFolder.open(destination)) {
        told.problem = MoveProblem::Other;
        told.error = errno;
        return MoveResult::Failed;
    }
    QByteArray toFolderPath, name;
    splitPath(destination, &toFolderPath, &name);
    return moveEntry(fromFolder.fd, decodePath(fromFolder.name), toFolder.fd,
        decodePath(toFolderPath), decodePath(toFolder.name), &told);
}

struct FileManager::HeldMove::State
{
    CopyInPlace move;
};

FileManager::HeldMove::HeldMove() = default;
FileManager::HeldMove::~HeldMove() = default;
FileManager::HeldMove::HeldMove(HeldMove &&) noexcept = default;
FileManager::HeldMove &FileManager::HeldMove::operator=(HeldMove &&) noexcept = default;

FileManager::MoveResult FileManager::moveEntry(int fromFolder, const QString &fromName,
    int toFolder, const QString &toFolderPath, const QString &toName, MoveReport *report,
    HeldMove *held) const
{
    MoveReport ignored;
    MoveReport &told = report ? *report : ignored;
    told = MoveReport();
    const QByteArray from = encodePath(fromName);
    const QByteArray to = encodePath(toName);
    auto isEntryName = [](const QByteArray &name) {
        return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
            && !name.contains('\0');
    };
    if (!isEntryName(from) || !isEntryName(to) || !isSystemPath(toFolderPath)) {
        told.problem = MoveProblem::Other;
        told.error = EINVAL;
        return MoveResult::Failed;
    }
    const FileManager::MoveSeam *seam = s_moveSeam.load();
    if (seam && seam->forceCrossDevice)
        errno = EXDEV;
    else if (renameNoReplace(fromFolder, from.constData(), toFolder, to.constData()) == 0)
        return MoveResult::Moved;
    if (errno != EXDEV) {
        told.error = errno;
        told.problem = problemOfRename(told.error, toFolder);
        return MoveResult::Failed;
    }
    CopyInPlace move;
    const MoveResult copied
        = copyAcrossDevices(fromFolder, from, toFolder, encodePath(toFolderPath), to, &told, &move);
    if (copied != MoveResult::Held)
        return copied;
    if (!held)
        return finishAcrossDevices(move, &told);
    held->m_state = std::make_unique<HeldMove::State>(HeldMove::State { std::move(move) });
    return MoveResult::Held;
}

FileManager::MoveResult FileManager::finishHeldMove(HeldMove &held, MoveReport *report) const
{
    MoveReport ignored;
    MoveReport &told = report ? *report : ignored;
    told = MoveReport();
    if (!held.m_state) {
        told.problem = MoveProblem::Other;
        return MoveResult::Failed;
    }
    const std::unique_ptr<HeldMove::State> state = std::move(held.m_state);
    return finishAcrossDevices(state->move, &told);
}

int FileManager::removeLeftoverMoveCopies(const QString &folder) const
{
    QByteArray bytes;
    if (!systemForm(folder, &bytes))
        return 0;
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int removed = removeLeftoverMoveCopiesAt(fd);
    ::close(fd);
    return removed;
}

int FileManager::removeLeftoverMoveCopiesAt(int folder) const
{
    std::vector<QByteArray> names;
    readFolderNames(folder, &names);
    int removed = 0;
    for (const QByteArray &name : names) {
        if (isLeftoverOfEndedProcess(name) && removeAt(folder, name.constData()))
            ++removed;
    }
    return removed;
}

bool FileManager::removeItemAtPath(const QString &path) const
{
    QByteArray bytes;
    return systemForm(path, &bytes) && removePath(bytes);
}

bool FileManager::copyItemAtPath(const QString &from, const QString &to) const
{
    QByteArray source, destination;
    OpenFolder fromFolder, toFolder;
    struct stat st
    {
    };
    if (!systemForm(from, &source) || !systemForm(to, &destination) || !fromFolder.open(source)
        || !toFolder.open(destination)
        || fstatat(toFolder.fd, toFolder.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return false; // never replaces
    TreeCopy copy;
    if (copyTreeAt(fromFolder.fd, fromFolder.name, toFolder.fd, toFolder.name, &copy))
        return true;
    if (copy.created)
        removeTreeAt(toFolder.fd, toFolder.name, copy.created);
    return false;
}

bool FileManager::isReadableFileAtPath(const QString &path) const
{
    QByteArray bytes;
    return systemForm(path, &bytes) && ::access(bytes.constData(), R_OK) == 0;
}

std::unique_ptr<QFile> FileManager::openRegularFileForReading(const QString &path) const
{
    QByteArray bytes;
    struct stat st
    {
    };
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device can
    // act on it. O_NONBLOCK and the second look close the gap in which the item could be swapped.
    if (!systemForm(path, &bytes) || ::stat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> FileManager::contentsOfRegularFileAtPath(
    const QString &path, qint64 limit) const
{
    const std::unique_ptr<QFile> file = openRegularFileForReading(path);
    if (!file)
        return std::nullopt;
    // Read to the end rather than to the size seen at opening: the file may change meanwhile, and
    // some (those of /proc) tell a size of 0. The buffer holds one byte more than the size seen,
    // so that the end of a file that kept its size is found without growing it (growing means a
    // copy of all that was read); only a file that grew, or has no size, has it grow.
    const qint64 cap = limit < 0 ? std::numeric_limits<qint64>::max() : limit;
    QByteArray bytes;
    bytes.reserve(qMin(file->size(), cap - 1) + 1);
    for (;;) {
        const qint64 room = bytes.capacity() - bytes.size();
        const qint64 want = qMin(cap - bytes.size(), room > 0 ? room : qint64(1) << 24);
        if (want <= 0)
            return bytes;
        const qsizetype had = bytes.size();
        bytes.resize(had + want);
        const qint64 count = file->read(bytes.data() + had, want);
        bytes.resize(had + qMax<qint64>(count, 0));
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
    }
}

void FileManager::setMoveSeamForTesting(const MoveSeam *seam)
{
    s_moveSeam.store(seam);
}

bool FileManager::cancelMovesInProgress(std::chrono::milliseconds timeout)
{
    s_movesCancelled.store(true);
    std::unique_lock lock(s_movesMutex);
    return s_movesEnded.wait_for(lock, timeout, [] { return s_movesInFlight == 0; });
}

void FileManager::resumeMovesForTesting()
{
    s_movesCancelled.store(false);
}

QString pathFromToolkitPath(const QString &path)
{
    const QChar replacement(QChar::ReplacementCharacter);
    if (!path.startsWith(QLatin1Char('/')) || !path.contains(replacement))
        return path;
    const FileManager &files = FileManager::defaultManager();
    if (files.attributesOfItemAtPath(path))
        return path;
    QString resolved;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString next = resolved + QLatin1Char('/') + part;
        if (part.contains(replacement) && !files.attributesOfItemAtPath(next)) {
            const QString folder = resolved.isEmpty() ? QStringLiteral("/") : resolved;
            QStringList matches;
            for (const QString &name : files.contentsOfDirectoryAtPath(folder)) {
                if (QFile::decodeName(encodePath(name)) == part)
                    matches.append(name);
            }
            if (matches.size() == 1)
                next = resolved + QLatin1Char('/') + matches.front();
        }
        resolved = next;
    }
    return resolved;
}

} // namespace platform
