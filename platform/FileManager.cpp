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
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"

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

bool closeReportingFailure(int fd)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR;
}

// Whether the folder (parentFd, name), described by st, is the root of a mount: of another file
// system than `device`, or a bind mount within the same one.
bool isMountRootAt(int parentFd, const char *name, const struct stat &st, dev_t device)
{
    if (st.st_dev != device)
        return true;
    struct statx sx
    {
    };
    return statx(parentFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &sx) == 0
        && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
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

// An item's folder, open, with what it is; false when it cannot be opened.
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
        return fd >= 0 && fstat(fd, &st) == 0;
    }
};

bool removePath(const QByteArray &path)
{
    OpenFolder folder;
    return folder.open(path) && removeAt(folder.fd, folder.name.constData());
}

// Whether an item can be removed as a whole by this process, looked at before a move across
// devices copies it: its folder lets this process take the entry away (write and search access,
// and the sticky rule), nothing on the way holds an immutable or append-only flag, and no folder
// in it is the root of a mount. Links, FIFOs, sockets and devices are looked at, never opened;
// a folder or file that cannot be opened for reading could not be copied either.
enum class Removability { Whole, HoldsMountPoint, NotRemovable };

bool hasFlagAgainstRemoval(int fd)
{
    int flags = 0; // the kernel reads and writes an int, whatever the request's declared type
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false; // a file system without such flags
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

bool folderLetsGo(int folderFd, const struct stat &folder, const struct stat &entry)
{
    if (faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t me = geteuid();
    return !(folder.st_mode & S_ISVTX) || me == 0 || me == folder.st_uid || me == entry.st_uid;
}

Removability removabilityAt(int folderFd, const struct stat &folder, const char *name, dev_t device)
{
    struct stat st
    {
    };
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0
        || !folderLetsGo(folderFd, folder, st))
        return Removability::NotRemovable;
    const bool isFolder = S_ISDIR(st.st_mode);
    if (isFolder && isMountRootAt(folderFd, name, st, device))
        return Removability::HoldsMountPoint;
    if (!isFolder && !S_ISREG(st.st_mode))
        return Removability::Whole;
    const int fd = openat(folderFd, name,
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0)
        return Removability::NotRemovable;
    struct stat opened
    {
    };
    Removability result = Removability::Whole;
    if (fstat(fd, &opened) != 0 || (opened.st_mode & S_IFMT) != (st.st_mode & S_IFMT)
        || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino || hasFlagAgainstRemoval(fd))
        result = Removability::NotRemovable; // swapped since the look, or held by a flag
    std::vector<QByteArray> names;
    if (result == Removability::Whole && isFolder) {
        if (!readFolderNames(fd, &names))
            result = Removability::NotRemovable;
    }
    for (size_t i = 0; result == Removability::Whole && i < names.size(); ++i)
        result = removabilityAt(fd, opened, names[i].constData(), device);
    ::close(fd);
    return result;
}

// Keeps a copy's owner and group where this process may set them (as root, or a group the user
// belongs to); where it may not, the copy stays this process's own.
void keepOwner(int fd, const struct stat &original)
{
    const bool kept = fchown(fd, original.st_uid, original.st_gid) == 0;
    Q_UNUSED(kept);
}

void keepOwnerAt(int folderFd, const char *name, const struct stat &original)
{
    const bool kept
        = fchownat(folderFd, name, original.st_uid, original.st_gid, AT_SYMLINK_NOFOLLOW) == 0;
    Q_UNUSED(kept);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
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

bool copyContents(int from, int to, bool cancellable)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        if (cancellable && s_movesCancelled.load()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(count)))
            return false;
    }
}

// The item a recursive copy creates first; met again while walking the source (a copy into the
// source's own subtree), it is skipped instead of being copied into itself without end.
struct CopyGuard
{
    dev_t device = 0;
    ino_t inode = 0; // 0 (never a real inode) when it could not be examined
    bool set = false; // the top item was created
    bool cancellable = false; // a move's copy, which stops when moves are cancelled
    // A move's copy stays on the source's file system: an item on another one fails the copy.
    bool confined = false;
    dev_t sourceDevice = 0;
};

bool copyAt(
    int fromParent, const char *fromName, int toParent, const char *toName, CopyGuard *guard)
{
    struct stat st
    {
    };
    if (fstatat(fromParent, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (guard->confined && st.st_dev != guard->sourceDevice) {
        errno = EXDEV;
        return false;
    }
    const mode_t mode = st.st_mode & 07777;
    const timespec times[2] = { st.st_atim, st.st_mtim };

    auto remember = [&](int fd, const char *name) {
        if (guard->set)
            return;
        guard->set = true;
        struct stat created
        {
        };
        if (fstatat(fd, name, &created, AT_SYMLINK_NOFOLLOW) == 0) {
            guard->device = created.st_dev;
            guard->inode = created.st_ino;
        }
    };

    if (S_ISREG(st.st_mode)) {
        // O_NONBLOCK and the check after opening: an item swapped for a FIFO or a device since
        // the look above is never waited on or read.
        const int in = openat(
            fromParent, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (in < 0)
            return false;
        struct stat opened
        {
        };
        if (fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(in);
            return false;
        }
        const int out = openat(toParent, toName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            ::close(in);
            return false;
        }
        remember(toParent, toName);
        bool ok = copyContents(in, out, guard->cancellable);
        keepOwner(out, st); // before the mode: a change of owner clears set-user-ID
        ok = fchmod(out, mode) == 0 && ok;
        futimens(out, times);
        ok = closeReportingFailure(out) && ok;
        ::close(in);
        return ok;
    }

    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        for (;;) {
            const ssize_t length = readlinkat(fromParent, fromName, target.data(), target.size());
            if (length < 0)
                return false;
            if (static_cast<size_t>(length) < target.size()) {
                target[static_cast<size_t>(length)] = '\0';
                break;
            }
            if (target.size() > (1u << 20))
                return false;
            target.resize(target.size() * 2);
        }
        if (symlinkat(target.data(), toParent, toName) != 0)
            return false;
        remember(toParent, toName);
        keepOwnerAt(toParent, toName, st);
        utimensat(toParent, toName, times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISFIFO(st.st_mode)) {
        if (mkfifoat(toParent, toName, mode) != 0)
            return false;
        remember(toParent, toName);
        keepOwnerAt(toParent, toName, st);
        return true;
    }

    if (!S_ISDIR(st.st_mode))
        return false; // devices and sockets are not copied

    if (mkdirat(toParent, toName, 0700) != 0)
        return false;
    remember(toParent, toName);
    const int in = openat(fromParent, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int out = openat(toParent, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = in >= 0 && out >= 0;
    if (ok) {
        std::vector<QByteArray> names;
        ok = readFolderNames(in, &names);
        for (const QByteArray &child : names) {
            if (guard->cancellable && s_movesCancelled.load()) {
                errno = ECANCELED;
                ok = false;
                break;
            }
            struct stat childStat
            {
            };
            if (guard->inode != 0
                && fstatat(in, child.constData(), &childStat, AT_SYMLINK_NOFOLLOW) == 0
                && childStat.st_dev == guard->device && childStat.st_ino == guard->inode)
                continue;
            ok = copyAt(in, child.constData(), out, child.constData(), guard) && ok;
        }
        keepOwner(out, st);
        ok = fchmod(out, mode) == 0 && ok;
        futimens(out, times);
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

// Copies an item that must not exist at the destination yet; *created tells whether anything was
// made there (so that a failed move removes only what it made itself).
bool copyItem(const QByteArray &source, const QByteArray &destination, bool *created)
{
    struct stat st
    {
    };
    *created = false;
    if (::lstat(destination.constData(), &st) == 0)
        return false; // never replaces
    CopyGuard guard;
    const bool ok = copyAt(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), &guard);
    *created = guard.set;
    return ok;
}

// Whether the copy at (toParent, toName) holds every entry of the source with its kind and size
// (a link: its target). The copy guard's item, skipped by the copy, is skipped here too.
bool sameTree(
    int fromParent, const char *fromName, int toParent, const char *toName, const CopyGuard &guard)
{
    struct stat from
    {
    }, to {};
    if (fstatat(fromParent, fromName, &from, AT_SYMLINK_NOFOLLOW) != 0
        || fstatat(toParent, toName, &to, AT_SYMLINK_NOFOLLOW) != 0
        || (from.st_mode & S_IFMT) != (to.st_mode & S_IFMT))
        return false;
    if (S_ISREG(from.st_mode) || S_ISLNK(from.st_mode))
        return from.st_size == to.st_size;
    if (!S_ISDIR(from.st_mode))
        return true;
    const int in = openat(fromParent, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int out = openat(toParent, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::vector<QByteArray> names;
    bool same = in >= 0 && out >= 0;
    if (same)
        same = readFolderNames(in, &names);
    for (size_t i = 0; same && i < names.size(); ++i) {
        struct stat child
        {
        };
        if (guard.inode != 0 && fstatat(in, names[i].constData(), &child, AT_SYMLINK_NOFOLLOW) == 0
            && child.st_dev == guard.device && child.st_ino == guard.inode)
            continue;
        same = sameTree(in, names[i].constData(), out, names[i].constData(), guard);
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return same;
}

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

// The move across devices: the whole item checked first, then a checked copy under a temporary
// name in the destination's folder, renamed into place while the destination is free; the source
// goes only after that.
FileManager::MoveResult moveAcrossDevices(const QByteArray &source, const QByteArray &destination)
{
    using Result = FileManager::MoveResult;
    const MoveInFlight inFlight;
    if (s_movesCancelled.load())
        return Result::Failed;
    OpenFolder from, to;
    struct stat item
    {
    }, existing {};
    if (!from.open(source) || !to.open(destination)
        || fstatat(from.fd, from.name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || fstatat(to.fd, to.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return Result::Failed;
    if (S_ISDIR(item.st_mode) && isWithin(to.fd, item))
        return Result::Failed; // into its own subtree

    // Nothing is copied of an item that could not be removed whole afterwards, nor of a volume
    // mounted in it: the copy would take the volume's contents and the removal empty it.
    switch (removabilityAt(from.fd, from.st, from.name.constData(), from.st.st_dev)) {
    case Removability::HoldsMountPoint:
        return Result::HoldsMountPoint;
    case Removability::NotRemovable:
        return Result::NotRemovable;
    case Removability::Whole:
        break;
    }

    QByteArray temporary;
    CopyGuard guard;
    guard.cancellable = true;
    guard.confined = true;
    guard.sourceDevice = item.st_dev;
    bool copied = false;
    for (int attempt = 0; attempt < 16 && !guard.set; ++attempt) {
        temporary = temporaryName();
        copied = copyAt(from.fd, from.name.constData(), to.fd, temporary.constData(), &guard);
        if (!guard.set && errno != EEXIST)
            break;
    }
    bool moved
        = copied && sameTree(from.fd, from.name.constData(), to.fd, temporary.constData(), guard);
    if (moved) {
        if (const FileManager::MoveSeam *seam = s_moveSeam.load(); seam && seam->afterCopy) {
            QByteArray folder;
            QByteArray name;
            splitPath(destination, &folder, &name);
            seam->afterCopy(decodePath(folder + '/' + temporary));
        }
        // Cancelled, the copy does not go into place; once in place, the move is finished.
        moved = !s_movesCancelled.load()
            && renameNoReplace(to.fd, temporary.constData(), to.fd, to.name.constData()) == 0;
    }
    if (!moved) {
        if (guard.set)
            removeAt(to.fd, temporary.constData());
        return Result::Failed;
    }
    // What cannot be removed of the source after all leaves the copy in place, to be seen there.
    return removeAt(from.fd, from.name.constData()) ? Result::Moved : Result::SourceRemains;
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

FileManager::MoveResult FileManager::moveItem(const QString &from, const QString &to) const
{
    QByteArray source, destination;
    if (!systemForm(from, &source) || !systemForm(to, &destination))
        return MoveResult::Failed;
    const FileManager::MoveSeam *seam = s_moveSeam.load();
    if (seam && seam->forceCrossDevice)
        errno = EXDEV;
    else if (renameNoReplace(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData()) == 0)
        return MoveResult::Moved;
    if (errno != EXDEV)
        return MoveResult::Failed;
    return moveAcrossDevices(source, destination);
}

int FileManager::removeLeftoverMoveCopies(const QString &folder) const
{
    QByteArray bytes;
    if (!systemForm(folder, &bytes))
        return 0;
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    std::vector<QByteArray> names;
    readFolderNames(fd, &names);
    int removed = 0;
    for (const QByteArray &name : names) {
        if (isLeftoverOfEndedProcess(name) && removeAt(fd, name.constData()))
            ++removed;
    }
    ::close(fd);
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
    if (!systemForm(from, &source) || !systemForm(to, &destination))
        return false;
    bool created = false;
    return copyItem(source, destination, &created);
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
