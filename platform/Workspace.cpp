#include "platform/Workspace.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeType>
#include <QStandardPaths>
#include <QVariantMap>
#include <QWidget>

#include "platform/FileManager.h"
#include "platform/MountTable.h"
#include "platform/PathCodec.h"
#include "platform/PropertyList.h"
#include "platform/Task.h"

namespace platform {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

bool isDirectoryNotLink(const QString &path)
{
    struct stat st
    {
    };
    return isSystemPath(path) && ::lstat(encodePath(path).constData(), &st) == 0
        && S_ISDIR(st.st_mode);
}

bool isDirectory(const QString &path)
{
    bool directory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &directory) && directory;
}

QStringList simulatedVolumes(const QString &root)
{
    QStringList names;
    const QString volumesFolder = root + QStringLiteral("/Volumes");
    for (const QString &name :
        FileManager::defaultManager().contentsOfDirectoryAtPath(volumesFolder)) {
        if (!name.startsWith(QLatin1Char('.'))
            && isDirectoryNotLink(volumesFolder + QLatin1Char('/') + name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList volumes { root };
    for (const QString &name : names)
        volumes.append(volumesFolder + QLatin1Char('/') + name);
    return volumes;
}

// The bundle folder (".../X.app") around an executable in its Contents/MacOS folder, or empty.
// The innermost bundle wins, so a helper application nested in another's resources is itself.
QString bundleOfExecutable(const QString &executable)
{
    static const QString marker = QStringLiteral(".app/Contents/MacOS/");
    const qsizetype at = executable.lastIndexOf(marker);
    if (at <= 0 || executable.at(at - 1) == QLatin1Char('/'))
        return {};
    return executable.left(at + 4);
}

QString readExecutableLink(const QByteArray &link)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink(link.constData(), buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < buffer.size()) {
            QString path = decodePath(QByteArrayView(buffer.data(), length));
            // An executable replaced while it runs reads "<path> (deleted)".
            static const QString deleted = QStringLiteral(" (deleted)");
            if (path.endsWith(deleted))
                path.chop(deleted.size());
            return path;
        }
        if (buffer.size() >= (1u << 16))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// A file URL of the path's real bytes, percent-encoded (QUrl would encode the text as UTF-8 and
// lose the bytes of a name that is not).
QString fileURLText(const QString &path)
{
    return QStringLiteral("file://")
        + QString::fromLatin1(QUrl::toPercentEncoding(encodePath(path), "/"));
}

bool revealOverDBus(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *busInterface = bus.interface();
    if (!busInterface)
        return false;
    const bool available = busInterface->isServiceRegistered(kFileManagerService).value()
        || busInterface->activatableServiceNames().value().contains(kFileManagerService);
    if (!available)
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(kFileManagerService,
        QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService,
        QStringLiteral("ShowItems"));
    message << QStringList { fileURLText(path) } << QString();
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The path without its last component, by text alone ("/" for an item at the top).
QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// A session without a desktop's settings names no icon theme, and Qt then finds no MIME icons:
// the installed themes are taken instead. Once, on the main thread.
void ensureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!QIcon::themeName().isEmpty())
        return;
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList installed = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString &folder : installed) {
        if (!paths.contains(folder))
            paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    for (const char *theme : { "Adwaita", "hicolor" }) {
        for (const QString &folder : installed) {
            if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(theme)
                    + QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(QLatin1String(theme));
                return;
            }
        }
    }
}

bool xdgOpen(const QString &target)
{
    return launchDetached(QStringLiteral("xdg-open"), { target });
}

} // namespace

bool isLocalFileSystemType(const QString &type)
{
    static const char *const pseudo[] = { "proc", "sysfs", "tmpfs", "devtmpfs", "devpts",
        "securityfs", "pstore", "efivarfs", "bpf", "debugfs", "tracefs", "configfs", "fusectl",
        "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "rpc_pipefs", "nsfs", "ramfs", "selinuxfs",
        "squashfs", "nfsd", "binder", "rootfs", "devfs", "none", "fuse.gvfsd-fuse", "fuse.portal",
        "fuse.lxcfs", "fuse.snapfuse" };
    static const char *const network[] = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
        "9p", "ceph", "coda", "glusterfs", "lustre", "davfs", "fuse.sshfs", "fuse.rclone",
        "fuse.s3fs", "fuse.davfs2", "fuse.glusterfs", "fuse.ceph" };
    if (type.isEmpty() || type.startsWith(QLatin1String("cgroup")))
        return false;
    const auto named = [&type](const char *name) { return type == QLatin1String(name); };
    return std::none_of(std::begin(pseudo), std::end(pseudo), named)
        && std::none_of(std::begin(network), std::end(network), named);
}

QStringList parseMountInfo(const QByteArray &mountInfo)
{
    // "36 35 98:0 /root /mount/point rw,noatime master:1 - ext4 /dev/sda1 rw": the mount point
    // is the fifth field; the file-system type follows the lone "-" after the optional fields.
    QStringList points { QStringLiteral("/") };
    for (const QByteArray &line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (separator < 6 || separator + 1 >= fields.size())
            continue;
        const QString type = QString::fromUtf8(fields.at(separator + 1));
        if (!isLocalFileSystemType(type))
            continue;
        const QString point = decodePath(unescapeMountPath(fields.at(4)));
        if (point.startsWith(QLatin1Char('/')) && !points.contains(point))
            points.append(point);
    }
    return points;
}

Workspace &Workspace::shared()
{
    static Workspace workspace;
    return workspace;
}

QStringList Workspace::mountedLocalVolumePaths() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_volumesOverride)
            return *m_volumesOverride;
    }
    const QString root = systemRoot();
    if (!root.isEmpty())
        return simulatedVolumes(root);

    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("/") };
    QStringList volumes;
    // Bind mounts of single files (a container's /etc/hosts) are not volumes.
    for (const QString &point : parseMountInfo(file.readAll())) {
        if (point == QLatin1String("/") || isDirectory(point))
            volumes.append(point);
    }
    return volumes;
}

void Workspace::setMountedVolumesForTesting(std::optional<QStringList> volumes)
{
    std::lock_guard lock(m_mutex);
    m_volumesOverride = std::move(volumes);
}

bool Workspace::record(const std::function<void(Recorder &)> &entry)
{
    std::lock_guard lock(m_mutex);
    if (!m_recorder)
        return false;
    entry(*m_recorder);
    return true;
}

bool Workspace::openURL(const QUrl &url)
{
    if (record([&](Recorder &r) { r.openedURLs.append(url); }))
        return true;
    if (!url.isValid())
        return false;
    return xdgOpen(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
}

bool Workspace::openFile(const QString &path)
{
    if (record([&](Recorder &r) { r.openedFiles.append(path); }))
        return true;
    if (!FileManager::defaultManager().fileExistsAtPath(path))
        return false;
    return xdgOpen(path);
}

bool Workspace::selectFile(const QString &path, const QString &rootFolder)
{
    if (record([&](Recorder &r) { r.revealed.append({ path, rootFolder }); }))
        return true;
    if (path.isEmpty())
        return !rootFolder.isEmpty() && xdgOpen(rootFolder);
    if (revealOverDBus(path))
        return true;
    const QString folder = rootFolder.isEmpty() ? parentFolder(path) : rootFolder;
    return xdgOpen(folder);
}

QIcon Workspace::iconForFile(const QString &path) const
{
    // Told from what the item is and from its name alone: the item is never opened (a FIFO would
    // block, a device could act) and no byte of a file is read, so a large Trash costs no reading.
    QString key; // a MIME type's name, whose icon the theme has
    struct stat st
    {
    };
    if (!isSystemPath(path) || ::stat(encodePath(path).constData(), &st) != 0) {
        key = QStringLiteral("application/octet-stream"); // missing, dangling or a loop
    } else if (S_ISDIR(st.st_mode)) {
        key = QStringLiteral("inode/directory");
    } else if (S_ISREG(st.st_mode)) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const QList<QMimeType> types = m_mimeDatabase.mimeTypesForFileName(name);
        key = types.isEmpty() ? QStringLiteral("application/octet-stream") : types.first().name();
    } else if (S_ISFIFO(st.st_mode)) {
        key = QStringLiteral("inode/fifo");
    } else if (S_ISSOCK(st.st_mode)) {
        key = QStringLiteral("inode/socket");
    } else if (S_ISBLK(st.st_mode)) {
        key = QStringLiteral("inode/blockdevice");
    } else {
        key = QStringLiteral("inode/chardevice");
    }

    ensureIconTheme();
    std::lock_guard lock(m_mutex);
    auto known = m_icons.constFind(key);
    if (known != m_icons.constEnd())
        return *known;
    QFileIconProvider provider;
    const bool folder = key == QLatin1String("inode/directory");
    const QIcon generic = provider.icon(
        folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    const QMimeType type = m_mimeDatabase.mimeTypeForName(key);
    QIcon icon
        = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
    if (icon.isNull())
        icon = generic;
    return *m_icons.insert(key, icon);
}

QStringList Workspace::runningApplicationBundleIdentifiers() const
{
    QStringList identifiers;
    DIR *proc = opendir("/proc");
    if (!proc)
        return identifiers;
    std::vector<QByteArray> pids;
    while (const dirent *entry = readdir(proc)) {
        const char *name = entry->d_name;
        if (name[0] >= '1' && name[0] <= '9'
            && std::all_of(name, name + strlen(name), [](char c) { return c >= '0' && c <= '9'; }))
            pids.emplace_back(name);
    }
    closedir(proc);
    std::sort(pids.begin(), pids.end(),
        [](const QByteArray &a, const QByteArray &b) { return a.toULongLong() < b.toULongLong(); });

    QHash<QString, QString> identifierOfBundle; // one Info.plist read per bundle
    for (const QByteArray &pid : pids) {
        // Other users' processes refuse the link; they are skipped.
        const QString bundle = bundleOfExecutable(readExecutableLink("/proc/" + pid + "/exe"));
        if (bundle.isEmpty())
            continue;
        auto known = identifierOfBundle.constFind(bundle);
        if (known == identifierOfBundle.constEnd()) {
            const QVariantMap info
                = readPropertyListFile(bundle + QStringLiteral("/Contents/Info.plist")).toMap();
            known = identifierOfBundle.insert(
                bundle, info.value(QStringLiteral("CFBundleIdentifier")).toString());
        }
        if (!known->isEmpty() && !identifiers.contains(*known))
            identifiers.append(*known);
    }
    return identifiers;
}

void Workspace::setRecorder(Recorder *recorder)
{
    std::lock_guard lock(m_mutex);
    m_recorder = recorder;
}

} // namespace platform
