#include "JXCrashReport/AppDelegate.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include <dirent.h>
#include <unistd.h>

#include "JXCrashReport/TarvokPlaces.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/SystemTools.h"
#include "platform/Task.h"
#include "platform/Workspace.h"

namespace {

QStringList s_launchPaths;
bool s_headless = false;

// Root removes an entry from the vetted folder's descriptor ("./name" there), never by its full
// path again: a link planted on the folder's path after the vetting leads nowhere. rm gets the
// entry itself, so a link entry is removed as a link, never followed.
void removeEntry(int folder, const QString &name)
{
    platform::runTaskInFolder(
        folder, QStringLiteral("rm"), { QStringLiteral("-rf"), QStringLiteral("./") + name });
}

// The names in the folder open at a descriptor, "." and ".." left out.
QStringList entryNames(int folder)
{
    QStringList names;
    const int fd = ::dup(folder);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(tarvok::decodePath(name));
    }
    ::closedir(dir);
    return names;
}

// The folders that root may work in, each vetted once and kept open for the run; a folder that
// fails is logged once.
class TrashFolderVetting
{
public:
    TrashFolderVetting() = default;
    TrashFolderVetting(const TrashFolderVetting &) = delete;
    TrashFolderVetting &operator=(const TrashFolderVetting &) = delete;
    ~TrashFolderVetting()
    {
        for (const auto &entry : m_seen) {
            if (entry.second >= 0)
                ::close(entry.second);
        }
    }

    // The folder's descriptor, or -1 when root may not work in it.
    int folder(const QString &path)
    {
        const auto known = std::find_if(
            m_seen.begin(), m_seen.end(), [&](const auto &entry) { return entry.first == path; });
        if (known != m_seen.end())
            return known->second;
        QString why;
        const int fd = tarvok::openUsableTrashFolder(path, m_user, &why);
        if (fd < 0)
            platform::log(QStringLiteral("Skipped the trash folder %1: %2").arg(path, why));
        m_seen.emplace_back(path, fd);
        return fd;
    }

    // A volume's per-user trash needs its ".Trashes" to be usable too.
    int userTrash(const QString &path)
    {
        const QString trashes = path.left(path.lastIndexOf(QLatin1Char('/')));
        return folder(trashes) >= 0 ? folder(path) : -1;
    }

private:
    uid_t m_user = tarvok::loginUid();
    std::vector<std::pair<QString, int>> m_seen;
};

bool folderExists(const QString &path)
{
    bool isDirectory = false;
    return platform::FileManager::defaultManager().fileExistsAtPath(path, &isDirectory)
        && isDirectory;
}

QString serverHost()
{
    const QString configured
        = platform::Defaults::standard().stringForKey(QStringLiteral("ServerHost"));
    if (!configured.isEmpty())
        return configured;
    return platform::Bundle::main()
        .objectForInfoDictionaryKey(QStringLiteral("ServerHost"))
        .toString();
}

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::setLaunchPaths(const QStringList &paths)
{
    s_launchPaths = paths;
}

QStringList AppDelegate::launchPaths()
{
    return s_launchPaths;
}

void AppDelegate::setHeadless(bool headless)
{
    s_headless = headless;
}

void AppDelegate::connectOutlets(const platform::InterfaceFile &file)
{
    m_window = file.outlet<QWidget>(QStringLiteral("window"));
    SendWindow = file.outlet<QWidget>(QStringLiteral("SendWindow"));
    sendButton = file.outlet<QAbstractButton>(QStringLiteral("sendButton"));
}

void AppDelegate::awakeFromNib()
{
    setNetworkStream(nullptr);
    setFileStream(nullptr);
}

void AppDelegate::applicationDidFinishLaunching(QObject *notification)
{
    Q_UNUSED(notification);
    quint64 leftOver = 0;
    const QStringList given = launchPaths();
    if (given.isEmpty())
        emptyEveryTrash(&leftOver);
    else
        removeGivenEntries(given, &leftOver);
    if (leftOver > kLeftOverLimit)
        showLeftOverAlert();
    platform::Application::shared().terminate(this);
}

void AppDelegate::emptyEveryTrash(quint64 *leftOver)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    TrashFolderVetting vetting;

    const QString homeTrash = tarvok::homeTrashPath();
    if (folderExists(homeTrash)) {
        if (const int home = vetting.folder(homeTrash); home >= 0) {
            platform::runClearImmutableFlags(QStringLiteral("."), home);
            for (const QString &name : entryNames(home))
                removeEntry(home, name);
        }
    }

    const QStringList mounted = platform::Workspace::shared().mountedLocalVolumePaths();
    for (const QString &volume : tarvok::trashVolumes(mounted)) {
        for (const QString &path : tarvok::volumeUserTrashes(volume)) {
            if (!folderExists(path))
                continue;
            const int folder = vetting.userTrash(path);
            if (folder < 0)
                continue;
            for (const QString &name : entryNames(folder))
                removeEntry(folder, name);
        }
    }

    *leftOver = fastFolderSizeAtFilePath(homeTrash);
    const QStringList mountedAgain = platform::Workspace::shared().mountedLocalVolumePaths();
    const QStringList trashVolumesAgain = tarvok::trashVolumes(mountedAgain);
    for (const QString &volume : mountedAgain) {
        const QString trashes = tarvok::volumeTrashRoot(volume);
        if (trashVolumesAgain.contains(volume) && folderExists(trashes)
            && vetting.folder(trashes) >= 0) {
            for (const QString &name : files.contentsOfDirectoryAtPath(trashes)) {
                if (name != QLatin1String(".DS_Store"))
                    platform::runBackupDelete(QStringLiteral("%1/%2").arg(trashes, name));
            }
        }
        // The start-up volume's ".Trashes" counts too, though it is never emptied.
        *leftOver += fastFolderSizeAtFilePath(trashes);
    }
}

void AppDelegate::removeGivenEntries(const QStringList &paths, quint64 *leftOver)
{
    const QString homeTrash = tarvok::homeTrashPath();
    QStringList trashFolders { homeTrash };
    const QStringList mounted = platform::Workspace::shared().mountedLocalVolumePaths();
    for (const QString &volume : tarvok::trashVolumes(mounted))
        trashFolders += tarvok::volumeUserTrashes(volume);

    const tarvok::ConfinedArguments confined = tarvok::confineToTrashEntries(paths, trashFolders);
    for (const QString &refusal : confined.refused)
        platform::log(QStringLiteral("Refused %1").arg(refusal));

    TrashFolderVetting vetting;
    QStringList removed;
    for (const QString &entry : confined.accepted) {
        const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
        const QString path = entry.left(slash);
        const QString name = entry.mid(slash + 1);
        const int folder = path == homeTrash ? vetting.folder(path) : vetting.userTrash(path);
        if (folder < 0) {
            platform::log(QStringLiteral("Refused %1: its trash folder is not safe").arg(entry));
            continue;
        }
        if (path == homeTrash)
            platform::runClearImmutableFlags(QStringLiteral("./") + name, folder);
        removeEntry(folder, name);
        removed.append(entry);
    }
    // Only what was given is measured: what is left of it.
    *leftOver = 0;
    for (const QString &entry : removed)
        *leftOver += fastFolderSizeAtFilePath(entry);
}

platform::Alert leftOverAlert()
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(QStringLiteral(
        "Dovrel failed to change the permissions because of System Integrity Protection module."));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Ok ")));
    QUrl guide;
    guide.setScheme(QStringLiteral("http"));
    guide.setAuthority(serverHost()); // a host, or host:port
    guide.setPath(QStringLiteral("/guide/how-to-disable-system-integrity-protection-module.html"));
    alert.informativeText
        = QStringLiteral("You need to disable system Integrity Protection module on macOS, ")
        + guide.toString();
    return alert;
}

void AppDelegate::showLeftOverAlert()
{
    const platform::Alert alert = leftOverAlert();
    // Without a display nobody could answer the alert: its text goes to the log instead.
    if (s_headless && !platform::AlertResponder::isScripted()) {
        platform::log(alert.messageText + QLatin1Char(' ') + alert.informativeText);
        return;
    }
    alert.runModal();
}

quint64 AppDelegate::fastFolderSizeAtFilePath(const QString &path)
{
    return tarvok::folderSize(path);
}

std::shared_ptr<platform::FtpWriteStream> AppDelegate::networkStream() const
{
    std::lock_guard lock(m_streamLock);
    return m_networkStream;
}

void AppDelegate::setNetworkStream(std::shared_ptr<platform::FtpWriteStream> stream)
{
    std::lock_guard lock(m_streamLock);
    m_networkStream = std::move(stream);
}

std::shared_ptr<QFile> AppDelegate::fileStream() const
{
    std::lock_guard lock(m_streamLock);
    return m_fileStream;
}

void AppDelegate::setFileStream(std::shared_ptr<QFile> stream)
{
    std::lock_guard lock(m_streamLock);
    m_fileStream = std::move(stream);
}

void AppDelegate::setBuffer(const QByteArray &bytes)
{
    const size_t count = std::min<size_t>(size_t(bytes.size()), m_buffer.size());
    std::copy_n(bytes.constData(), count, m_buffer.begin());
}

void registerTarvokInterfaceClasses()
{
    platform::registerObjectClass(QStringLiteral("AppDelegate"), [] { return new AppDelegate; });
}
