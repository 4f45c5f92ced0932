#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace testsupport {

// A racing owner of a trash folder: a child process that drops to an unprivileged user and swaps
// pairs of items again and again with renameat2(RENAME_EXCHANGE), each pair a real folder (holding
// a file) and a symbolic link to `target`. Whichever of a pair is gone (removed by what is under
// attack) is made again, so the swapping goes on while the trash is emptied. The child stops when
// the object goes, and after `seconds` at the latest. Needs root, to drop to the user.
class SwapAttack
{
public:
    struct Pair
    {
        QString folder; // starts as the real folder
        QString link; // starts as the link to the target
    };

    SwapAttack(
        const QList<Pair> &pairs, const QString &target, uid_t uid, gid_t gid, int seconds = 20);
    ~SwapAttack();
    SwapAttack(const SwapAttack &) = delete;
    SwapAttack &operator=(const SwapAttack &) = delete;

    bool started() const { return m_pid > 0; }
    long swaps() const; // made so far

    // Runs `run` again and again while the swapping goes on: for three seconds and until a hundred
    // swaps were made, thirty seconds at the most. The number of runs; -1 when a run failed or
    // the time ran out.
    int repeatWhileSwapping(const std::function<bool()> &run) const;

private:
    pid_t m_pid = -1;
    long *m_swaps = nullptr; // shared with the child
};

// The unprivileged user the attacks drop to ("nobody"); false when there is none.
bool unprivilegedUser(uid_t *uid, gid_t *gid);

// Sets or clears the immutable attribute of a file or folder (a link is not followed); false where
// the file system or the process's rights refuse it.
bool setImmutable(const QString &path, bool on);
// Whether the immutable attribute is set; false where it cannot be read.
bool isImmutable(const QString &path);

// A digest of everything below a folder: names, kinds, link targets, file contents and immutable
// attributes, so that a victim tree can be compared before and after an attack.
QByteArray treeDigest(const QString &folder);

// A victim tree outside every trash, owned by the caller: <base>/Victim holding files, a folder and
// ".DS_Store", with "locked.txt" and "deep/locked.txt" made immutable where the file system lets
// it (flagged()). It clears the attributes again when it goes.
class VictimTree
{
public:
    explicit VictimTree(const QString &base);
    ~VictimTree();
    VictimTree(const VictimTree &) = delete;
    VictimTree &operator=(const VictimTree &) = delete;

    QString path() const { return m_path; }
    bool flagged() const { return m_flagged; }
    // Takes the digest that untouched() compares with; made at construction.
    void takeDigest() { m_digest = treeDigest(m_path); }
    // Everything below is as it was at the digest, and the immutable files still are.
    bool untouched() const;

private:
    QString m_path;
    bool m_flagged = false;
    QByteArray m_digest;
};

} // namespace testsupport
