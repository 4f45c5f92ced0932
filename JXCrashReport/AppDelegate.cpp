#include "JXCrashReport/AppDelegate.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <algorithm>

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

void removeEntry(const QString &path)
{
    // rm gets the entry itself: a link is removed as a link, never followed.
    platform::runTask(QStringLiteral("rm"), { QStringLiteral("-rf"), path });
}

// The folders that root may work in, each vetted once; a folder that fails is logged once.
class TrashFolderVetting
{
public:
    bool usable(const QString &folder)
    {
        const auto known = std::find_if(
            m_seen.begin(), m_seen.end(), [&](const auto &entry) { return entry.first == folder; });
        if (known != m_seen.end())
            return known->second;
        QString why;
        const bool ok = tarvok::isUsableTrashFolder(folder, m_user, &why);
        if (!ok)
            platform::log(QStringLiteral("Skipped the trash folder %1: %2").arg(folder, why));
        m_seen.emplace_back(folder, ok);
        return ok;
    }

    // A volume's per-user trash needs its ".Trashes" to be usable too.
    bool usableUserTrash(const QString &folder)
    {
        const QString trashes = folder.left(folder.lastIndexOf(QLatin1Char('/')));
        return usable(trashes) && usable(folder);
    }

private:
    uid_t m_user = tarvok::loginUid();
    std::vector<std::pair<QString, bool>> m_seen;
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
    if (folderExists(homeTrash) && vetting.usable(homeTrash)) {
        platform::runClearImmutableFlags(homeTrash);
        for (const QString &name : files.contentsOfDirectoryAtPath(homeTrash))
            removeEntry(QStringLiteral("%1/%2").arg(homeTrash, name));
    }

    const QStringList mounted = platform::Workspace::shared().mountedLocalVolumePaths();
    for (const QString &volume : tarvok::trashVolumes(mounted)) {
        for (const QString &folder : tarvok::volumeUserTrashes(volume)) {
            if (!folderExists(folder) || !vetting.usableUserTrash(folder))
                continue;
            for (const QString &name : files.contentsOfDirectoryAtPath(folder))
                removeEntry(QStringLiteral("%1/%2").arg(folder, name));
        }
    }

    *leftOver = fastFolderSizeAtFilePath(homeTrash);
    const QStringList mountedAgain = platform::Workspace::shared().mountedLocalVolumePaths();
    for (const QString &volume : mountedAgain) {
        const QString trashes = tarvok::volumeTrashRoot(volume);
        if (volume.contains(QLatin1String("/Volumes/"), Qt::CaseInsensitive)
            && folderExists(trashes) && vetting.usable(trashes)) {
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
        const QString folder = entry.left(entry.lastIndexOf(QLatin1Char('/')));
        const bool usable
            = folder == homeTrash ? vetting.usable(folder) : vetting.usableUserTrash(folder);
        if (!usable) {
            platform::log(QStringLiteral("Refused %1: its trash folder is not safe").arg(entry));
            continue;
        }
        if (folder == homeTrash)
            platform::runClearImmutableFlags(entry);
        removeEntry(entry);
        removed.append(entry);
    }
    // Only what was given is measured: what is left of it.
    *leftOver = 0;
    for (const QString &entry : removed)
        *leftOver += fastFolderSizeAtFilePath(entry);
}

void AppDelegate::showLeftOverAlert()
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(QStringLiteral(
        "Dovrel failed to change the permissions because of System Integrity Protection module."));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Ok ")));
    QUrl guide;
    guide.setScheme(QStringLiteral("http"));
    guide.setHost(serverHost());
    guide.setPath(QStringLiteral("/guide/how-to-disable-system-integrity-protection-module.html"));
    alert.informativeText
        = QStringLiteral("You need to disable system Integrity Protection module on macOS, ")
        + guide.toString();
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
