#include "tests/support/SwapAttack.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/PathCodec.h"

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace testsupport {

namespace {

struct RawPair
{
    QByteArray folder, link, folderFile, linkFile;
};

// Makes `path` again as the kind its partner is not: a folder with a file when the partner is the
// link, else the link. Only system calls: this runs in the forked child.
void remake(const RawPair &pair, bool folderSide, const char *target)
{
    const QByteArray &path = folderSide ? pair.folder : pair.link;
    const QByteArray &partner = folderSide ? pair.link : pair.folder;
    struct stat st
    {
    };
    const bool partnerIsLink = ::lstat(partner.constData(), &st) == 0 && S_ISLNK(st.st_mode);
    if (partnerIsLink) {
        if (::mkdir(path.constData(), 0777) == 0) {
            const int fd = ::open((folderSide ? pair.folderFile : pair.linkFile).constData(),
                O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0)
                ::close(fd);
        }
    } else {
        ::symlink(target, path.constData());
    }
}

} // namespace

bool unprivilegedUser(uid_t *uid, gid_t *gid)
{
    const passwd *entry = getpwnam("nobody");
    if (!entry)
        return false;
    *uid = entry->pw_uid;
    *gid = entry->pw_gid;
    return true;
}

namespace {

int openForFlags(const QString &path)
{
    return ::open(platform::encodePath(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

} // namespace

bool setImmutable(const QString &path, bool on)
{
    const int fd = openForFlags(path);
    if (fd < 0)
        return false;
    int flags = 0;
    bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return set;
}

bool isImmutable(const QString &path)
{
    const int fd = openForFlags(path);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool read = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read && (flags & FS_IMMUTABLE_FL);
}

QByteArray treeDigest(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = path.mid(folder.size());
        if (isImmutable(path))
            entry += QStringLiteral(" (immutable)");
        if (info.isSymLink()) {
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            entry += QStringLiteral("/");
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                entry += QLatin1Char(' ')
                    + QString::fromLatin1(
                        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                            .toHex());
        }
        entries.append(entry);
    }
    entries.sort();
    return QCryptographicHash::hash(
        entries.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256);
}

VictimTree::VictimTree(const QString &base)
    : m_path(base + QStringLiteral("/Victim"))
{
    QDir().mkpath(m_path + QStringLiteral("/deep"));
    for (const char *file : { "precious.txt", ".DS_Store", "deep/inner.txt", "locked.txt",
             "deep/locked.txt", "bait" }) {
        QFile out(m_path + QLatin1Char('/') + QLatin1String(file));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray("keep me: ") + file);
    }
    m_flagged = setImmutable(m_path + QStringLiteral("/locked.txt"), true)
        && setImmutable(m_path + QStringLiteral("/deep/locked.txt"), true);
    takeDigest();
}

VictimTree::~VictimTree()
{
    setImmutable(m_path + QStringLiteral("/locked.txt"), false);
    setImmutable(m_path + QStringLiteral("/deep/locked.txt"), false);
}

bool VictimTree::untouched() const
{
    const bool locked = !m_flagged
        || (isImmutable(m_path + QStringLiteral("/locked.txt"))
            && isImmutable(m_path + QStringLiteral("/deep/locked.txt")));
    return locked && treeDigest(m_path) == m_digest;
}

SwapAttack::SwapAttack(
    const QList<Pair> &pairs, const QString &target, uid_t uid, gid_t gid, int seconds)
{
    std::vector<RawPair> raw;
    for (const Pair &pair : pairs) {
        const QByteArray folder = platform::encodePath(pair.folder);
        const QByteArray link = platform::encodePath(pair.link);
        raw.push_back({ folder, link, folder + "/bait", link + "/bait" });
    }
    const QByteArray targetBytes = platform::encodePath(target);
    void *shared
        = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return;
    m_swaps = static_cast<long *>(shared);
    *m_swaps = 0;

    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(1);
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const time_t end = now.tv_sec + seconds;
        while (now.tv_sec < end) {
            for (const RawPair &pair : raw) {
                struct stat st
                {
                };
                if (::lstat(pair.folder.constData(), &st) != 0)
                    remake(pair, true, targetBytes.constData());
                if (::lstat(pair.link.constData(), &st) != 0)
                    remake(pair, false, targetBytes.constData());
                if (syscall(SYS_renameat2, AT_FDCWD, pair.folder.constData(), AT_FDCWD,
                        pair.link.constData(), RENAME_EXCHANGE)
                    == 0)
                    __atomic_add_fetch(m_swaps, 1, __ATOMIC_RELAXED);
            }
            clock_gettime(CLOCK_MONOTONIC, &now);
        }
        _exit(0);
    }
    m_pid = pid;
}

SwapAttack::~SwapAttack()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    }
    if (m_swaps)
        munmap(m_swaps, sizeof(long));
}

int SwapAttack::repeatWhileSwapping(const std::function<bool()> &run) const
{
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    while (clock.elapsed() < 3000 || swaps() < 100) {
        if (!run() || clock.elapsed() > 30000)
            return -1;
        ++runs;
    }
    return runs;
}

long SwapAttack::swaps() const
{
    return m_swaps ? __atomic_load_n(m_swaps, __ATOMIC_RELAXED) : 0;
}

} // namespace testsupport
