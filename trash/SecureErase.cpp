// The application object's secure erase of chosen and dropped files.
#include <fcntl.h>
#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FolderWalk.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/PathCodec.h"
#include "platform/SystemTools.h"
#include "trash/TrashItemActions.h"
#include "trash/TrashPlaces.h"

namespace {

// The confirmation of a secure erase; true for " Erase ".
bool confirmSecureErase(const QStringList &paths)
{
    return secureEraseAlert(paths).runModal() == platform::Alert::FirstButtonReturn;
}

QString listText(const QStringList &items)
{
    return QStringLiteral("(%1)").arg(items.join(QStringLiteral(", ")));
}

// One chosen or dropped item, worked on from the folder that holds it: a folder has its visible
// files erased and then goes whole; a file (or a link, or a special file) is erased where it can be
// and then removed. Nothing on or below a mount point inside a folder is touched.
void eraseItem(const QString &path)
{
    const ParentFolder parent(path);
    const int folder = parent.descriptor();
    const QByteArray name = platform::encodePath(parent.name());
    struct stat st
    {
    };
    if (folder < 0 || fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        eraseFolderFilesBelow(folder, parent.name(), path);
    else if (platform::secureEraseEntry(folder, name, &st) == platform::EraseOutcome::Kept)
        platform::log(QStringLiteral("Not erased: %1").arg(path));
    platform::removeTreeAt(folder, name);
}

} // namespace

void AppDelegate::StartSafeDeleteFileAction(QObject *sender)
{
    Q_UNUSED(sender);
    openDeleteFilePanel = platform::OpenPanel::openPanel();
    openDeleteFilePanel->canChooseFiles = true;
    openDeleteFilePanel->canChooseDirectories = true;
    openDeleteFilePanel->allowsMultipleSelection = true;
    openDeleteFilePanel->message
        = QStringLiteral("Choose the file(s) or folder(s) to secure deletion.");
    openDeleteFilePanel->directory = homeTrashPath();
    openDeleteFilePanel->nameFieldStringValue = QString();
    openDeleteFilePanel->allowedFileTypes = {};
    if (openDeleteFilePanel->runModal() != platform::OpenPanel::OKButton)
        return;

    // The chosen items travel as their paths, so that a name that is not UTF-8 keeps its bytes.
    const QStringList chosen = openDeleteFilePanel->paths();
    if (!confirmSecureErase(chosen))
        return;

    // The worker keeps its own thread object alive while it runs; at its end it hands that
    // reference to the main thread, which clears the field only while it still names this worker.
    auto keep = std::make_shared<std::shared_ptr<platform::Thread>>();
    auto thread = std::make_shared<platform::Thread>([this, chosen, keep](platform::Thread &self) {
        EraseFileThreader(chosen);
        self.cancel();
        std::shared_ptr<platform::Thread> own = std::move(*keep);
        platform::performOnMainThread([this, own] {
            if (eraseThreader == own)
                eraseThreader.reset();
        });
    });
    *keep = thread;
    // A thread the system refused has dropped its body, and with it that reference; the field
    // keeps naming the worker it named.
    if (thread->start())
        eraseThreader = thread;
}

void AppDelegate::application_openFiles(QObject *application, const QStringList &files)
{
    Q_UNUSED(application);
    // The log line this request has always written; kept as it is.
    platform::log(QStringLiteral("FileName2====%1").arg(listText(files)));
    if (!confirmSecureErase(files))
        return;
    platform::detachNewThread([this, files] { DragEraseFileThreader(files); });
}

void AppDelegate::EraseFileThreader(const QStringList &paths)
{
    QStringList urls;
    for (const QString &path : paths)
        urls.append(QStringLiteral("file://") + path);
    for (const QString &path : paths) {
        // The log line the erase has always written before each item; kept as it is.
        platform::log(QStringLiteral("[openDeleteFilePanel URLs]===%1").arg(listText(urls)));
        eraseItem(path);
    }
    platform::log(QStringLiteral("erase file finished"));
}

void AppDelegate::DragEraseFileThreader(const QStringList &paths)
{
    for (const QString &path : paths)
        eraseItem(path);
    platform::log(QStringLiteral("erase file finished"));
}
