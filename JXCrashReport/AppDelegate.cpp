#include "JXCrashReport/AppDelegate.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "JXCrashReport/TarvokPlaces.h"
#include "places/TrashFolders.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ServerHost.h"
#include "platform/SystemTools.h"
#include "platform/Task.h"
#include "platform/Workspace.h"

namespace {

QStringList s_launchPaths;
bool s_headless = false;

// The trash folders Tarvok works in, each vetted once for the trash owner (places/TrashFolders.h),
// as root or not, and kept open for the run; a refused folder is logged once. Every removal, flag
// clearing and measuring starts from the vetted folder's descriptor, never from its path again.
class TrashFolderVetting
{
public:
    // The folder, or nullptr when it is refused (or not there).
    std::shared_ptr<VettedTrashFolder> folder(const QString &path)
    {
        return remembered(path, [&] { return VettedTrashFolder::openForUse(path); });
    }

    // A volume's per-user trash: its ".Trashes" must pass on the way, as a folder that may only
    // be searched (the Mac's is not readable by its users).
    std::shared_ptr<VettedTrashFolder> userTrash(const QString &path)
    {
        return remembered(path, [&] { return VettedTrashFolder::openVolumeTrashForUse(path); });
    }

private:
    // Each folder is vetted once for the run (and a refusal logged once).
    std::shared_ptr<VettedTrashFolder> remembered(
        const QString &path, const std::function<std::shared_ptr<VettedTrashFolder>()> &vet)
    {
        const auto known = std::find_if(
            m_seen.begin(), m_seen.end(), [&](const auto &entry) { return entry.first == path; });
        if (known != m_seen.end())
            return known->second;
        auto vetted = vet();
        m_seen.emplace_back(path, vetted);
        return vetted;
    }

    std::vector<std::pair<QString, std::shared_ptr<VettedTrashFolder>>> m_seen;
};

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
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
    TrashFolderVetting vetting;
    const QString dot = QStringLiteral(".");

    const auto home = vetting.folder(homeTrashPath());
    if (home) {
        home->clearImmutableFlags(dot);
        for (const QString &name : home->entryNames())
            home->removeEntry(name);
    }

    const QStringList mounted = platform::Workspace::shared().mountedLocalVolumePaths();
    for (const QString &volume : trashVolumePaths(mounted)) {
        for (const QString &path : volumeTrashFolders(volume)) {
            if (const auto folder = vetting.userTrash(path)) {
                for (const QString &name : folder->entryNames())
                    folder->removeEntry(name);
            }
        }
    }

    *leftOver = home ? home->measureEntry(dot) : 0;
    const QStringList mountedAgain = platform::Workspace::shared().mountedLocalVolumePaths();
    const QStringList trashVolumesAgain = trashVolumePaths(mountedAgain);
    for (const QString &volume : mountedAgain) {
        const auto trashes = vetting.folder(volumeTrashRoot(volume));
        if (!trashes)
            continue;
        if (trashVolumesAgain.contains(volume)) {
            for (const QString &name : trashes->entryNames()) {
                if (name != QLatin1String(".DS_Store"))
                    platform::runBackupDelete(trashes->descriptor(), name);
            }
        }
        // The start-up volume's ".Trashes" counts too, though it is never emptied.
        *leftOver += trashes->measureEntry(dot);
    }
}

void AppDelegate::removeGivenEntries(const QStringList &paths, quint64 *leftOver)
{
    const QString homeTrash = homeTrashPath();
    QStringList trashFolders { homeTrash };
    const QStringList mounted = platform::Workspace::shared().mountedLocalVolumePaths();
    for (const QString &volume : trashVolumePaths(mounted))
        trashFolders += volumeTrashFolders(volume);

    const tarvok::ConfinedArguments confined = tarvok::confineToTrashEntries(paths, trashFolders);
    for (const QString &refusal : confined.refused)
        platform::log(QStringLiteral("Refused %1").arg(refusal));

    TrashFolderVetting vetting;
    std::vector<std::pair<std::shared_ptr<VettedTrashFolder>, QString>> removed;
    for (const QString &entry : confined.accepted) {
        const QString path = entry.left(entry.lastIndexOf(QLatin1Char('/')));
        const QString name = lastComponent(entry);
        const auto folder = path == homeTrash ? vetting.folder(path) : vetting.userTrash(path);
        if (!folder) {
            platform::log(QStringLiteral("Refused %1: its trash folder is not safe").arg(entry));
            continue;
        }
        if (path == homeTrash)
            folder->clearImmutableFlags(name);
        folder->removeEntry(name);
        removed.emplace_back(folder, name);
    }
    // Only what was given is measured: what is left of it.
    *leftOver = 0;
    for (const auto &[folder, name] : removed)
        *leftOver += folder->measureEntry(name);
}

platform::Alert leftOverAlert()
{
    platform::Alert alert;
    alert.messageText = platform::localizedString(QStringLiteral(
        "Dovrel failed to change the permissions because of System Integrity Protection module."));
    alert.addButtonWithTitle(platform::localizedString(QStringLiteral(" Ok ")));
    const QUrl guide = platform::makerServerURL(
        QStringLiteral("/guide/how-to-disable-system-integrity-protection-module.html"));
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
    return measurePathSize(path);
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
