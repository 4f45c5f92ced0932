#include "platform/TreeMove.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/ExtendedAttributes.h"
#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"
#include "platform/SparseCopy.h"

namespace platform {

namespace {

using Problem = FileManager::MoveProblem;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The names from the tree's top to the item at `depth`, joined: "" for the top itself.
QByteArray relativePath(const std::vector<QByteArray> &names)
{
    QByteArray path;
    for (size_t i = 1; i < names.size(); ++i) {
        if (i > 1)
            path += '/';
        path += names[i];
    }
    return path;
}

// Keeps the names from the top to the item a walk is at.
void enterPath(std::vector<QByteArray> *names, const WalkItem &item)
{
    names->resize(size_t(item.depth));
    names->push_back(item.name);
}

bool closeReportingFailure(int fd)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR;
}

bool hasFlagAgainstRemoval(int fd)
{
    int flags = 0; // the kernel reads and writes an int, whatever the request's declared type
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false; // a file system without such flags
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

// Whether the folder open at folderFd (described by `folder`) lets this process take away its
// entry described by `entry`: write and search access, and the sticky rule.
bool folderLetsGo(int folderFd, const struct stat &folder, const struct stat &entry)
{
    if (faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t me = geteuid();
    return !(folder.st_mode & S_ISVTX) || me == 0 || me == folder.st_uid || me == entry.st_uid;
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

} // namespace

FileManager::MoveProblem moveProblemOfError(int error, int toFolder)
{
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return Problem::NameTaken;
    case ENOSPC:
    case EDQUOT: {
        struct statvfs status
        {
        };
        const bool noInodes
            = fstatvfs(toFolder, &status) == 0 && status.f_files > 0 && status.f_favail == 0;
        return noInodes ? Problem::NoInodesLeft : Problem::DoesNotFit;
    }
    case EFBIG:
        return Problem::DoesNotFit;
    case EMFILE:
    case ENFILE:
        return Problem::NoDescriptorsLeft;
    case EACCES:
    case EPERM:
        return Problem::NoPermission;
    case ECANCELED:
        return Problem::Cancelled;
    case EXDEV:
    case EBUSY:
        return Problem::MountPoint;
    default:
        return Problem::Other;
    }
}

namespace {

// A link's target, read whole; false when it cannot be read.
bool readLinkAt(int folder, const char *name, off_t size, std::vector<char> *target)
{
    target->assign(size_t(size > 0 ? size : 255) + 1, '\0');
    for (;;) {
        const ssize_t length = readlinkat(folder, name, target->data(), target->size());
        if (length < 0)
            return false;
        if (size_t(length) < target->size()) {
            (*target)[size_t(length)] = '\0';
            return true;
        }
        if (target->size() > (1u << 20))
            return false;
        target->resize(target->size() * 2);
    }
}

} // namespace

// ---------------------------------------------------------------- survey

TreeSurvey surveyTreeAt(int folder, const QByteArray &name)
{
    TreeSurvey survey;
    std::vector<QByteArray> names;
    const bool complete = walkFolderTree(folder, name, [&](const WalkItem &item) {
        if (survey.verdict != TreeSurvey::Whole)
            return false;
        enterPath(&names, item);
        auto refuse = [&](TreeSurvey::Verdict verdict) {
            survey.verdict = verdict;
            survey.entry = relativePath(names);
            return false;
        };
        const mode_t kind = item.status.st_mode & S_IFMT;
        struct stat above
        {
        };
        if (fstat(item.folder, &above) != 0 || !folderLetsGo(item.folder, above, item.status))
            return refuse(TreeSurvey::NotRemovable);
        if (item.mountPoint)
            return refuse(TreeSurvey::HoldsMountPoint);
        if (kind == S_IFSOCK || kind == S_IFCHR || kind == S_IFBLK)
            return refuse(TreeSurvey::HoldsSpecialFile);
        survey.allocatedBytes += quint64(item.status.st_blocks) * 512;
        ++survey.items;
        if (kind != S_IFDIR && kind != S_IFREG)
            return false; // links and FIFOs are looked at, never opened
        const int fd = openat(item.folder, item.name.constData(),
            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY
                | (kind == S_IFDIR ? O_DIRECTORY : 0));
        if (fd < 0)
            return refuse(TreeSurvey::NotRemovable); // what cannot be read cannot be copied
        struct stat opened
        {
        };
        // Swapped since the look, or held by a flag.
        const bool fine = fstat(fd, &opened) == 0 && (opened.st_mode & S_IFMT) == kind
            && opened.st_dev == item.status.st_dev && opened.st_ino == item.status.st_ino
            && !hasFlagAgainstRemoval(fd);
        ::close(fd);
        if (!fine)
            return refuse(TreeSurvey::NotRemovable);
        return kind == S_IFDIR;
    });
    if (survey.verdict == TreeSurvey::Whole && !complete)
        survey.verdict = TreeSurvey::NotRemovable; // a folder that cannot be read whole
    return survey;
}

// ---------------------------------------------------------------- CopiedEntries

void CopiedEntries::record(const ItemIdentity &identity, const struct stat &status)
{
    m_entries[Key { status.st_dev, status.st_ino }] = State { identity, status.st_size,
        status.st_mtim, status.st_ctim, S_ISDIR(status.st_mode) };
}

bool CopiedEntries::matches(
    const State &state, const ItemIdentity &identity, const struct stat &status) const
{
    // A folder changes its times with every entry made or removed in it: it is known by its
    // identity alone, and what it holds is judged entry by entry.
    if (state.folder)
        return S_ISDIR(status.st_mode) && identity.device == state.identity.device
            && identity.inode == state.identity.inode;
    return !S_ISDIR(status.st_mode) && identity == state.identity && status.st_size == state.size
        && sameTime(status.st_mtim, state.modified) && sameTime(status.st_ctim, state.changed);
}

bool CopiedEntries::isStillCopied(
    int folder, const QByteArray &name, const struct stat &status) const
{
    const auto found = m_entries.find(Key { status.st_dev, status.st_ino });
    if (found == m_entries.end())
        return false;
    const std::optional<ItemIdentity> identity = itemIdentityAt(folder, name);
    return identity && matches(found->second, *identity, status);
}

bool CopiedEntries::isStillCopied(int fd, const struct stat &status) const
{
    const auto found = m_entries.find(Key { status.st_dev, status.st_ino });
    if (found == m_entries.end())
        return false;
    const std::optional<ItemIdentity> identity = itemIdentityOf(fd);
    return identity && matches(found->second, *identity, status);
}

void CopiedEntries::noteOwnChange(const ItemIdentity &identity, const struct stat &status)
{
    const auto found = m_entries.find(Key { status.st_dev, status.st_ino });
    if (found == m_entries.end())
        return;
    found->second.identity = identity;
    found->second.changed = status.st_ctim;
}

// ---------------------------------------------------------------- copy

bool copyTreeAt(int fromFolder, const QByteArray &fromName, int toFolder, const QByteArray &toName,
    TreeCopy *copy)
{
    FolderStack destination(toFolder);
    std::vector<QByteArray> names;
    bool ok = true;

    auto fail = [&](Problem problem, int error) {
        if (ok) {
            ok = false;
            copy->problem = problem;
            copy->error = error;
            copy->problemEntry = relativePath(names);
        }
        return false;
    };
    auto failWithErrno = [&] {
        const int error = errno;
        return fail(moveProblemOfError(error, toFolder), error);
    };
    auto made = [&](int into, const QByteArray &as) {
        if (copy->created)
            return;
        struct stat st
        {
        };
        if (fstatat(into, as.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        copy->created = itemIdentityAt(into, as);
        copy->createdDevice = st.st_dev;
        copy->createdInode = st.st_ino;
    };
    auto told = [&] {
        if (copy->entryCopied)
            copy->entryCopied(names.size() > 1 ? fromName + '/' + relativePath(names) : fromName);
    };
    auto keep = [&](const ItemIdentity &identity, const struct stat &status) {
        if (copy->copied)
            copy->copied->record(identity, status);
    };

    // A regular file: copied only while it stays as it was when it was opened.
    auto copyFile = [&](const WalkItem &item, int into, const QByteArray &as) {
        const int in = openat(item.folder, item.name.constData(),
            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (in < 0)
            return failWithErrno();
        struct stat before
        {
        };
        const std::optional<ItemIdentity> identity = itemIdentityOf(in);
        if (fstat(in, &before) != 0 || !identity) {
            const int error = errno;
            ::close(in);
            return fail(moveProblemOfError(error, toFolder), error);
        }
        auto changed = [&] {
            ::close(in);
            if (item.depth == 0)
                return fail(Problem::ChangedWhileCopied, 0);
            return false; // not copied: it stays where it is
        };
        if (!S_ISREG(before.st_mode))
            return changed(); // swapped for something else since the look
        const int out = openat(into, as.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            const int error = errno;
            ::close(in);
            return fail(moveProblemOfError(error, toFolder), error);
        }
        made(into, as);
        if (!copyFileContentsKeepingHoles(in, out, copy->cancelled)) {
            const int error = errno;
            ::close(out);
            ::close(in);
            return fail(moveProblemOfError(error, toFolder), error);
        }
        told();
        struct stat after
        {
        };
        if (fstat(in, &after) != 0 || after.st_size != before.st_size
            || !sameTime(after.st_mtim, before.st_mtim)
            || !sameTime(after.st_ctim, before.st_ctim)) {
            // Written to while it was copied: the copy may hold a mix of old and new bytes, and is
            // never kept.
            ::close(out);
            unlinkat(into, as.constData(), 0);
            return changed();
        }
        keepOwner(out, before); // before the mode: a change of owner clears set-user-ID
        const mode_t mode
            = copyExtendedAttributes(in, out, before.st_mode & 07777, item.depth == 0);
        const timespec times[2] = { before.st_atim, before.st_mtim };
        bool done = fchmod(out, mode) == 0 && futimens(out, times) == 0;
        done = done && (!copy->flush || fsync(out) == 0);
        const int error = errno;
        done = closeReportingFailure(out) && done;
        ::close(in);
        if (!done)
            return fail(moveProblemOfError(error, toFolder), error);
        keep(*identity, before);
        return false;
    };

    auto visit = [&](const WalkItem &item) {
        if (!ok)
            return false;
        enterPath(&names, item);
        if (copy->cancelled && copy->cancelled())
            return fail(Problem::Cancelled, ECANCELED);
        // The copy's own top, met again below the source (a copy into the source's own subtree).
        if (copy->created && item.status.st_dev == copy->createdDevice
            && item.status.st_ino == copy->createdInode)
            return false;
        if (item.mountPoint)
            return fail(Problem::MountPoint, EXDEV);
        const int into = item.depth == 0 ? toFolder : destination.descriptor();
        const QByteArray &as = item.depth == 0 ? toName : item.name;
        const struct stat &st = item.status;
        const timespec times[2] = { st.st_atim, st.st_mtim };
        switch (st.st_mode & S_IFMT) {
        case S_IFREG:
            return copyFile(item, into, as);
        case S_IFLNK:
        case S_IFIFO: {
            // Made anew at the destination: a link with its target, a FIFO with its mode.
            const std::optional<ItemIdentity> identity = itemIdentityAt(item.folder, item.name);
            std::vector<char> target;
            const bool link = S_ISLNK(st.st_mode);
            if (!identity
                || (link ? !readLinkAt(item.folder, item.name.constData(), st.st_size, &target)
                            || symlinkat(target.data(), into, as.constData()) != 0
                         : mkfifoat(into, as.constData(), st.st_mode & 07777) != 0))
                return failWithErrno();
            made(into, as);
            keepOwnerAt(into, as.constData(), st);
            utimensat(into, as.constData(), times, AT_SYMLINK_NOFOLLOW);
            told();
            keep(*identity, st);
            return false;
        }
        case S_IFDIR:
            break;
        default:
            return fail(Problem::SpecialFile, 0); // sockets and devices are never copied
        }
        const std::optional<ItemIdentity> identity = itemIdentityAt(item.folder, item.name);
        if (!identity || mkdirat(into, as.constData(), 0700) != 0)
            return failWithErrno();
        made(into, as);
        struct stat folder
        {
        };
        if (fstatat(into, as.constData(), &folder, AT_SYMLINK_NOFOLLOW) != 0
            || !destination.enter(as, folder))
            return fail(Problem::Other, errno != 0 ? errno : EIO);
        // The top folder inherits the default ACL of the folder it is made in: gone again at once,
        // so that nothing copied into it inherits it either (its own is set once it is filled).
        if (item.depth == 0)
            fremovexattr(destination.descriptor(), defaultAclAttribute);
        told();
        keep(*identity, st);
        return true;
    };

    // A folder whose entries are all copied: its owner, attributes, mode and times, set only now so
    // that a folder without write access can be filled, and nothing made in it inherits its default
    // ACL; then it is flushed, and the copy goes back up.
    auto leave = [&](const WalkItem &item, bool entered) {
        names.resize(size_t(item.depth) + 1);
        if (!entered)
            fail(Problem::Unreadable, 0);
        if (ok) {
            const int copyFd = destination.descriptor();
            const struct stat &st = item.status;
            mode_t mode = st.st_mode & 07777;
            keepOwner(copyFd, st);
            const int source = openat(item.folder, item.name.constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat opened
            {
            };
            if (source >= 0 && fstat(source, &opened) == 0 && opened.st_dev == st.st_dev
                && opened.st_ino == st.st_ino)
                mode = copyExtendedAttributes(source, copyFd, mode, item.depth == 0);
            if (source >= 0)
                ::close(source);
            const timespec times[2] = { st.st_atim, st.st_mtim };
            if (fchmod(copyFd, mode) != 0 || futimens(copyFd, times) != 0
                || (copy->flush && fsync(copyFd) != 0))
                failWithErrno();
        }
        if (!destination.leave())
            fail(Problem::Other, EIO); // the copy's folder was moved away meanwhile
    };

    const bool complete = walkFolderTree(fromFolder, fromName, visit, leave);
    if (ok && !complete) {
        names.clear();
        fail(Problem::Unreadable, 0);
    }
    if (ok && !copy->created)
        fail(Problem::Other, ENOENT); // nothing was there to copy
    return ok;
}

// ---------------------------------------------------------------- removal of what was copied

namespace {

enum class Unlinked { Removed, Changed, InUse, Failed };

// Unlinks the regular file `name` of the folder open at `folder` while it is still the one copied
// and no other program has it open for writing: a read lease, taken only while nothing has the
// file open for writing and held through the last look and the unlink, keeps writers out until the
// name is gone. Where leases cannot be taken (a file system without them, a file of another
// owner), the last look alone decides.
Unlinked unlinkCopiedFile(int folder, const QByteArray &name, CopiedEntries *copied)
{
    const int fd = openat(
        folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ELOOP || errno == ENXIO ? Unlinked::Changed : Unlinked::Failed;
    // A writer's open that breaks the lease signals this process: with a signal whose default is
    // to be ignored, not SIGIO's default, which ends it.
    fcntl(fd, F_SETSIG, SIGURG);
    const bool leased = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (!leased && errno == EAGAIN) {
        ::close(fd);
        return Unlinked::InUse;
    }
    Unlinked result = Unlinked::Changed;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && copied->isStillCopied(fd, opened)
        && fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        result = unlinkat(folder, name.constData(), 0) == 0 ? Unlinked::Removed : Unlinked::Failed;
        // Another name of the same file (a hard link) is still the copied one: the change time
        // the unlink gave it is this removal's own.
        if (result == Unlinked::Removed && opened.st_nlink > 1 && fstat(fd, &opened) == 0) {
            if (const std::optional<ItemIdentity> identity = itemIdentityOf(fd))
                copied->noteOwnChange(*identity, opened);
        }
    }
    if (leased)
        fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return result;
}

} // namespace

CopiedRemoval removeCopiedTreeAt(int folder, const QByteArray &name, CopiedEntries *copied)
{
    using Stayed = FileManager::MoveReport::Stayed;
    CopiedRemoval removal;
    std::vector<QByteArray> names;
    std::vector<int> staysBefore; // per depth: the stays counted when the folder was entered
    auto stay = [&](Stayed::Reason reason) {
        ++removal.stayCount;
        removal.resisted = removal.resisted || reason == Stayed::Resisted;
        if (removal.stays.size() < CopiedRemoval::listed)
            removal.stays.append(Stayed { decodePath(relativePath(names)), reason });
        return false;
    };

    const bool complete = walkFolderTree(
        folder, name,
        [&](const WalkItem &item) {
            enterPath(&names, item);
            if (item.mountPoint)
                return stay(Stayed::Resisted);
            if (!copied->isStillCopied(item.folder, item.name, item.status))
                return stay(Stayed::NewOrChanged);
            if (S_ISDIR(item.status.st_mode)) {
                staysBefore.resize(size_t(item.depth) + 1);
                staysBefore[size_t(item.depth)] = removal.stayCount;
                return true;
            }
            if (!S_ISREG(item.status.st_mode)) {
                if (unlinkat(item.folder, item.name.constData(), 0) != 0)
                    stay(Stayed::Resisted);
                return false;
            }
            switch (unlinkCopiedFile(item.folder, item.name, copied)) {
            case Unlinked::Removed:
                break;
            case Unlinked::Changed:
                stay(Stayed::NewOrChanged);
                break;
            case Unlinked::InUse:
                stay(Stayed::InUse);
                break;
            case Unlinked::Failed:
                stay(Stayed::Resisted);
                break;
            }
            return false;
        },
        [&](const WalkItem &item, bool entered) {
            names.resize(size_t(item.depth) + 1);
            if (unlinkat(item.folder, item.name.constData(), AT_REMOVEDIR) == 0)
                return;
            // A folder that holds what stayed stays with it, unnamed; one that could not be
            // emptied for another reason is named.
            const bool holdsStays = (errno == ENOTEMPTY || errno == EEXIST)
                && removal.stayCount > staysBefore[size_t(item.depth)];
            if (!entered || !holdsStays)
                stay(Stayed::Resisted);
        });
    if (!complete && removal.stayCount == 0) {
        struct stat st
        {
        };
        if (fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            names.assign(1, name);
            stay(Stayed::Resisted); // the way back up was lost: what is left above stays
        }
    }
    return removal;
}

} // namespace platform
