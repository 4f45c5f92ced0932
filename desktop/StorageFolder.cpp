#include "desktop/StorageFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>

#include "desktop/TidyNow.h"
#include "platform/FileManager.h"
#include "platform/FolderVetting.h"
#include "platform/FolderWalk.h"
#include "platform/Localization.h"
#include "platform/MountTable.h"
#include "platform/OpenPanel.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"

namespace {

// The vetting's reason for `path` as a sentence for the user.
QString reasonText(const QString &why, const QString &path)
{
    QString text;
    if (platform::isMissingReason(why))
        text = QStringLiteral("%1 does not exist.");
    else if (why == QLatin1String("a symbolic link on the way"))
        text = QStringLiteral("A symbolic link stands on the way to %1.");
    else if (why == QLatin1String("not a folder"))
        text = QStringLiteral("Something on the way to %1 is not a folder.");
    else
        text = QStringLiteral("%1 cannot be opened.");
    return platform::localizedString(text).arg(path);
}

// The folder at `path` walked down to from the root through no link (see VettedStorageFolder),
// with `access`; -1 with the reason for the user otherwise.
int openWithoutLinks(const QString &path, platform::FolderAccess access, QString *why)
{
    const QString cleaned = QDir::cleanPath(path);
    const QStringList components = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!cleaned.startsWith(QLatin1Char('/')) || components.contains(QLatin1String(".."))) {
        *why = platform::localizedString(QStringLiteral("%1 is not a full path.")).arg(path);
        return -1;
    }
    QString reason;
    const int fd
        = platform::openFolderThroughNoLink(QStringLiteral("/"), components, access, &reason);
    if (fd < 0)
        *why = reasonText(reason, path);
    return fd;
}

// Makes the folder `name` in the folder open at `location`: with the rights of the user the
// program acts for, in a child of theirs, when it runs as root for another user (the kernel then
// refuses what the user could not do, and the folder is theirs).
bool makeFolder(int location, const QString &name)
{
    const uid_t user = platform::loginUid();
    if (geteuid() != 0 || user == 0)
        return mkdirat(location, platform::encodePath(name).constData(), 0777) == 0;
    const std::optional<platform::TaskUser> account = platform::taskUserForUid(user);
    if (!account)
        return false;
    const platform::TaskResult made = platform::runTaskInFolderAsUser(
        location, QStringLiteral("mkdir"), { QStringLiteral("--"), name }, *account);
    return made.launched && made.exitStatus == 0;
}

// The storage location, held to search it, when a storage folder may be used in it now; -1 with
// the reason for the user otherwise.
int openLocation(const QString &location, QString *why)
{
    if (location.isEmpty()) {
        *why = platform::localizedString(QStringLiteral("No storage location is chosen."));
        return -1;
    }
    const QString awaited = platform::unmountedFstabMountPointOf(location);
    if (!awaited.isEmpty()) {
        *why = platform::localizedString(QStringLiteral("The volume of %1 is not mounted."))
                   .arg(awaited);
        return -1;
    }
    return openWithoutLinks(location, platform::FolderAccess::Search, why);
}

} // namespace

std::shared_ptr<platform::OpenPanel> storageLocationPanel(const QString &message)
{
    std::shared_ptr<platform::OpenPanel> panel = platform::OpenPanel::openPanel();
    panel->canChooseDirectories = true;
    panel->canChooseFiles = false;
    panel->allowsMultipleSelection = false;
    panel->message = message;
    panel->directory = desktopFolderPath();
    panel->nameFieldStringValue = QString();
    panel->allowedFileTypes = {};
    return panel;
}

QString storageLocationRefusal(const QString &location)
{
    QString why;
    const int fd = openLocation(location, &why);
    if (fd >= 0)
        ::close(fd);
    return why;
}

VettedStorageFolder::VettedStorageFolder(int fd, const QString &path)
    : m_fd(fd)
    , m_path(path)
{ }

VettedStorageFolder::~VettedStorageFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<VettedStorageFolder> VettedStorageFolder::open(
    const QString &path, bool create, QString *why)
{
    QString ignored;
    QString &reason = why ? *why : ignored;
    const QString cleaned = QDir::cleanPath(path);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    const QString location = slash <= 0 ? QStringLiteral("/") : cleaned.left(slash);
    const QString name = cleaned.mid(slash + 1);
    const int held = openLocation(location, &reason);
    if (held < 0)
        return nullptr;
    QString found;
    struct stat status
    {
    };
    const QByteArray bytes = platform::encodePath(name);
    int fd = platform::openChildFolder(held, bytes, platform::FolderAccess::Read, &found, &status);
    if (fd < 0 && platform::isMissingReason(found) && create) {
        // Another pass may make it at the same moment: whoever made it, it is vetted as found.
        const bool made = makeFolder(held, name);
        fd = platform::openChildFolder(held, bytes, platform::FolderAccess::Read, &found, &status);
        if (fd < 0 && !made && platform::isMissingReason(found))
            found = QStringLiteral("not made");
    }
    ::close(held);
    if (fd < 0) {
        if (found == QLatin1String("a symbolic link on the way"))
            reason = platform::localizedString(QStringLiteral("%1 is a symbolic link.")).arg(path);
        else if (found == QLatin1String("not made"))
            reason = platform::localizedString(QStringLiteral("%1 could not be made.")).arg(path);
        else if (found == QLatin1String("not a folder"))
            reason = platform::localizedString(QStringLiteral("%1 is not a folder.")).arg(path);
        else
            reason = reasonText(found, path);
        return nullptr;
    }
    if (status.st_uid != platform::loginUid()) {
        ::close(fd);
        reason = platform::localizedString(QStringLiteral("%1 belongs to another user.")).arg(path);
        return nullptr;
    }
    return std::shared_ptr<VettedStorageFolder>(new VettedStorageFolder(fd, path));
}

namespace {

// The stored item at `path`: its vetted storage folder and its name there; nullptr with the
// reason otherwise.
std::shared_ptr<VettedStorageFolder> storedItem(const QString &path, QString *name, QString *why)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    *name = path.mid(slash + 1);
    if (slash <= 0 || name->isEmpty()) {
        *why
            = platform::localizedString(QStringLiteral("%1 is not in a storage folder.")).arg(path);
        return nullptr;
    }
    return VettedStorageFolder::open(path.left(slash), false, why);
}

} // namespace

QString restoreStoredItem(const QString &path)
{
    QString name, why;
    const std::shared_ptr<VettedStorageFolder> storage = storedItem(path, &name, &why);
    if (!storage)
        return why;
    const QString desktop = desktopFolderPath();
    const int fd
        = ::open(platform::encodePath(desktop).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return platform::localizedString(QStringLiteral("%1 cannot be opened.")).arg(desktop);
    platform::FileManager::MoveReport report;
    const platform::FileManager::MoveResult result
        = platform::FileManager::defaultManager().moveEntry(
            storage->descriptor(), name, fd, desktop, name, &report);
    ::close(fd);
    return moveStayReason(result, report);
}

QString deleteStoredItem(const QString &path)
{
    QString name, why;
    const std::shared_ptr<VettedStorageFolder> storage = storedItem(path, &name, &why);
    if (!storage)
        return why;
    if (platform::removeTreeAt(storage->descriptor(), platform::encodePath(name)))
        return {};
    return platform::localizedString(QStringLiteral("It could not be removed whole."));
}
