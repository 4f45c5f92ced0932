#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// Every test program runs against a home, config folder and Mac root of its own, so that no test
// touches the real home or /Users. TempMacRoot gives each test function a fresh root on top.
namespace testsupport {

// Sets HOME, XDG_CONFIG_HOME and DOVREL_SYSTEM_ROOT to fresh folders and points the main bundle at
// the built Dovrel.app. Called by DOVREL_TEST_MAIN before the application object exists.
void prepareTestProcess();

// A temporary Mac root: <root>/Users/<login>/{.Trash,Desktop,Documents,Downloads} and
// <root>/Volumes. Installs itself as the system root while it lives.
class TempMacRoot
{
public:
    TempMacRoot();
    ~TempMacRoot();

    QString path() const; // the root itself
    QString homePath() const; // <root>/Users/<login>
    QString trashPath() const; // <root>/Users/<login>/.Trash
    QString addVolume(const QString &name); // makes <root>/Volumes/NAME, returns its path

    // Writes a file (creating folders above it) and returns its full path.
    QString writeFile(const QString &relativePath, const QByteArray &bytes = {});
    QString makeFolder(const QString &relativePath);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previousRoot;
};

// Special files for the walks that must never open one: a FIFO and a bound UNIX socket (the
// socket file stays after its descriptor is closed). False when it cannot be made.
bool makeFifo(const QString &path);
bool makeSocket(const QString &path);

// Puts a file holding `bytes` in the place of the file at `path`, as another item trashed under
// the same name takes its place: renamed over it (the new item has an inode of its own), or made
// again at once after the old one was removed (the file system most often hands it the inode just
// freed). False when it could not be done; `sameInode` tells whether the new item got the old
// one's inode.
enum class Replacement { RenamedOver, MadeAgain };
bool replaceFile(
    const QString &path, const QByteArray &bytes, Replacement how, bool *sameInode = nullptr);

// A thumbnail in the desktop's shared cache, as a desktop's thumbnailer writes it: a PNG of one
// colour with Thumb::URI (left out when uri is null) and Thumb::MTime.
bool writeCachedThumbnail(
    const QString &cacheFile, const QSize &size, QRgb colour, const QString &uri, qint64 mtime);

// A binary property list of the settings plus nullKey, whose value is a null object: the binary
// format has one, and no reader here gives a value for it.
QByteArray binaryListWithANull(const QVariantMap &settings, const QString &nullKey);

// An immutable or append-only flag (chattr +i, +a) on an item while it lives: an item that no one,
// not even root, may remove. ok() is false where the flag cannot be set (not root, or a file
// system without such flags).
class RemovalFlag
{
public:
    enum Kind { Immutable, AppendOnly };
    RemovalFlag(const QString &path, Kind kind = Immutable);
    ~RemovalFlag();
    RemovalFlag(const RemovalFlag &) = delete;
    RemovalFlag &operator=(const RemovalFlag &) = delete;
    bool ok() const { return m_set; }

private:
    QString m_path;
    int m_flag = 0;
    bool m_set = false;
};

// The unprivileged user "nobody" as "uid:gid", empty where there is none.
QString nobodyIds();

// Runs tests/support/movehelper with these arguments (a move made by another process) and gives
// what it printed; a helper that runs longer than the time-out is killed.
QString runMoveHelper(const QStringList &arguments, int timeoutMs = 60000);
QString moveHelperPath();

QString buildDir(); // the build folder, for build/screens and the like
QString screensDir(); // build/screens, created on demand

} // namespace testsupport

// main() for a Qt Test program that needs a QApplication (offscreen) and a private environment.
#define DOVREL_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        testsupport::prepareTestProcess();                                                         \
        QApplication app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
