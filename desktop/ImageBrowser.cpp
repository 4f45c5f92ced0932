// The main window's image browser: the storage folder's records by category, folders opened in
// place with a way back, and the file-info popover that the desktop list fills.
#include "app/AppDelegate.h"

#include "app/WKLeftTipButton.h"
#include "desktop/DesktopRecord.h"
#include "desktop/IKImageItem.h"
#include "desktop/WKFileInfoPopViewController.h"
#include "platform/FileManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Popover.h"
#include "platform/Workspace.h"

namespace {

std::vector<std::shared_ptr<IKImageItem>> itemsOf(const AppDelegate::JXFileNodeList &records)
{
    std::vector<std::shared_ptr<IKImageItem>> items;
    items.reserve(records.size());
    for (const auto &record : records) {
        auto item = std::make_shared<IKImageItem>();
        item->setFilePath(record->fullFilePath());
        item->setFileName(record->fileName());
        item->setImageICon(record);
        item->setFileNode(record);
        items.push_back(std::move(item));
    }
    return items;
}

// Shows a category list: a new item for each record, in list order. The stack of opened folders
// stays, so back returns to what was shown when the last folder was opened.
void showCategory(AppDelegate &app, const AppDelegate::JXFileNodeList &list)
{
    *app.browseArray = itemsOf(list);
    if (app.theBroswerView)
        app.theBroswerView->reloadData();
}

} // namespace

void AppDelegate::JXLeftButtonMouseDownDownHandle(const platform::Notification &notification)
{
    struct CategoryButton
    {
        JXLeftButton *button;
        const char *normal;
        const char *down;
        void (AppDelegate::*show)();
    };
    const CategoryButton buttons[] = {
        { currentDesktopBtn, "currentBigDesktopnom.png", "currentBigDesktopdown.png",
            &AppDelegate::selectAllDesktop },
        { pictureBtn, "picbignom.png", "picbigDown.png", &AppDelegate::selectPictures },
        { documentBtn, "docbignom.png", "docbigdown.png", &AppDelegate::selectDocuments },
        { archiveBtn, "archbignom.png", "archbigdown.png", &AppDelegate::selectArchives },
        { folerBtn, "folderbignom.png", "folderbigdown.png", &AppDelegate::selectFolders },
        { otherBtn, "otherbignom.png", "othebigdown.png", &AppDelegate::selectOthers },
    };
    QObject *pressed = notification.object;
    if (!pressed)
        return;
    for (const CategoryButton &category : buttons) {
        if (pressed != category.button)
            continue;
        for (const CategoryButton &other : buttons) {
            if (other.button)
                other.button->setImageNamed(
                    QLatin1String(other.button == pressed ? other.down : other.normal));
        }
        (this->*category.show)();
        return;
    }
}

void AppDelegate::selectAllDesktop()
{
    showCategory(*this, *currentDesktopAllArray);
}

void AppDelegate::selectPictures()
{
    showCategory(*this, *currentDesktopPicArray);
}

void AppDelegate::selectDocuments()
{
    showCategory(*this, *currentDesktopDocArray);
}

void AppDelegate::selectArchives()
{
    showCategory(*this, *currentDesktopArchArray);
}

void AppDelegate::selectFolders()
{
    showCategory(*this, *currentDesktopFoldArray);
}

void AppDelegate::selectOthers()
{
    showCategory(*this, *currentDesktopotherArray);
}

quint64 AppDelegate::numberOfItemsInImageBrowser(platform::ImageBrowserView *browser)
{
    Q_UNUSED(browser);
    return quint64(browseArray->size());
}

std::shared_ptr<platform::ImageBrowserItem> AppDelegate::imageBrowser_itemAtIndex(
    platform::ImageBrowserView *browser, quint64 index)
{
    Q_UNUSED(browser);
    return index < browseArray->size() ? browseArray->at(size_t(index)) : nullptr;
}

void AppDelegate::imageBrowser_cellWasDoubleClickedAtIndex(
    platform::ImageBrowserView *browser, quint64 index)
{
    if (index >= browseArray->size())
        return;
    const std::shared_ptr<IKImageItem> item = browseArray->at(size_t(index));
    const std::shared_ptr<JXFileNode> &record = item->fileNode();
    if (record && record->fileKindType() == DesktopKind::Folder) {
        parentArray->push_back(*browseArray);
        browseArray->clear();
        ScanSubFileAndFolder(item->filePath());
        if (browser)
            browser->reloadData();
        return;
    }
    platform::Workspace::shared().openFile(item->filePath());
}

void AppDelegate::ScanSubFileAndFolder(const QString &folderPath)
{
    for (const QString &name :
        platform::FileManager::defaultManager().contentsOfDirectoryAtPath(folderPath)) {
        if (!name.startsWith(QLatin1Char('.')))
            addShawSubFolderByPath(QStringLiteral("%1/%2").arg(folderPath, name));
    }
}

void AppDelegate::addShawSubFolderByPath(const QString &path)
{
    std::shared_ptr<JXFileNode> record = buildDesktopRecord(path);
    auto item = std::make_shared<IKImageItem>();
    item->setFileName(record->fileName());
    item->setFilePath(record->fullFilePath());
    item->setFileNode(std::move(record));
    browseArray->push_back(std::move(item));
}

void AppDelegate::ClickBackAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (parentArray->empty())
        return;
    *browseArray = parentArray->back();
    if (theBroswerView)
        theBroswerView->reloadData();
    parentArray->pop_back();
}

void AppDelegate::refreshBroswerView()
{
    if (!theBroswerView)
        return;
    theBroswerView->reloadData();
    theBroswerView->setNeedsDisplay(true);
}

void AppDelegate::initFileInfoPoper_WithView_withNode(
    const QRect &rect, QWidget *view, const std::shared_ptr<JXFileNode> &node)
{
    Q_UNUSED(rect);
    Q_UNUSED(view);
    if (!fileInfoViewController)
        return;
    if (!theFileInfoPopver) {
        theFileInfoPopver = std::make_unique<platform::Popover>();
        theFileInfoPopver->setContentViewController(fileInfoViewController);
        fileInfoViewController->InitViewWithFileNode(node);
        theFileInfoPopver->setAnimates(true);
        theFileInfoPopver->setDelegate(this);
        theFileInfoPopver->setBehavior(platform::Popover::Transient);
        return;
    }
    fileInfoViewController->InitViewWithFileNode(node);
}
