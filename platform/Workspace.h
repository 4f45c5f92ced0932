#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMimeDatabase>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// Mount points of the local file systems listed in a /proc/<pid>/mountinfo text, in its order
// with repeats dropped; "/" (the start-up volume) always comes first. Pseudo file systems (proc,
// sysfs, tmpfs, cgroup, ...) and network ones (nfs, cifs, sshfs, ...) are left out; escaped
// characters in the paths ("\040" for a blank) are decoded. Lines that do not parse are skipped.
QStringList parseMountInfo(const QByteArray &mountInfo);

// Whether a file-system type as mountinfo names it holds local, user-visible files.
bool isLocalFileSystemType(const QString &type);

// The shared workspace: mounted volumes, running applications, opening, revealing and icons.
class Workspace
{
public:
    static Workspace &shared();

    // Mounted local volumes. With a system root set: the root itself first (the start-up
    // volume), then each folder <root>/Volumes/NAME sorted by name (links and hidden entries are
    // not volumes). Without one: the local mounts of /proc/self/mountinfo that are folders.
    QStringList mountedLocalVolumePaths() const;
    // Replaces the volume list; nullopt restores the real one.
    void setMountedVolumesForTesting(std::optional<QStringList> volumes);

    // Each opens through xdg-open without waiting for it; false when nothing could be started.
    bool openURL(const QUrl &url);
    bool openFile(const QString &path);
    // Shows the item in the file manager (org.freedesktop.FileManager1.ShowItems over D-Bus);
    // without one, opens rootFolder, or the item's parent folder when rootFolder is empty. An
    // empty path opens rootFolder.
    bool selectFile(const QString &path, const QString &rootFolder);
    // The icon of the item's kind: a folder's, that of its MIME type by name for a file, that of
    // a FIFO, socket or device, the generic document icon for a missing item. The item is never
    // opened. One QIcon per kind, shared by every item of that kind (same cacheKey). Main thread.
    QIcon iconForFile(const QString &path) const;

    // Bundle identifiers (CFBundleIdentifier of Contents/Info.plist) of the running processes
    // whose executables lie in an ".app/Contents/MacOS/" folder; each once, in process order.
    QStringList runningApplicationBundleIdentifiers() const;

    // While a recorder is set, openURL, openFile and selectFile record what they were asked
    // (and return true) instead of launching anything.
    struct Recorder
    {
        QList<QUrl> openedURLs;
        QStringList openedFiles;
        QList<QPair<QString, QString>> revealed; // (path, rootFolder)
    };
    void setRecorder(Recorder *recorder); // nullptr: real behaviour

private:
    Workspace() = default;
    bool record(const std::function<void(Recorder &)> &entry);

    mutable std::mutex m_mutex;
    std::optional<QStringList> m_volumesOverride;
    Recorder *m_recorder = nullptr;
    QMimeDatabase m_mimeDatabase;
    mutable QHash<QString, QIcon> m_icons; // by MIME type name
};

} // namespace platform
