// The desktop records' category lists and the extension lookups of the application object.
#include "app/AppDelegate.h"

#include <algorithm>

#include "app/PPopoverviewConterller.h"
#include "desktop/DesktopRecord.h"
#include "desktop/ExtensionTables.h"
#include "desktop/JXFileNode.h"

QString AppDelegate::StorelocationPath() const
{
    std::lock_guard lock(m_StorelocationLock);
    return m_StorelocationPath;
}

void AppDelegate::setStorelocationPath(const QString &path)
{
    std::lock_guard lock(m_StorelocationLock);
    m_StorelocationPath = path;
}

void AppDelegate::SortAllDataArray()
{
    // Each list is sorted in place: whoever holds it sees the new order. The video list, which
    // nothing fills, is left alone.
    for (const auto &list :
        { currentDesktopAllArray, currentDesktopPicArray, currentDesktopDocArray,
            currentDesktopArchArray, currentDesktopFoldArray, currentDesktopotherArray })
        std::stable_sort(list->begin(), list->end(), CompareFileModifyDate);
}

std::shared_ptr<AppDelegate::JXFileNodeList> AppDelegate::showDesktopArray() const
{
    const QString title = thePopViewController ? thePopViewController->SelectTitle() : QString();
    if (title == QLatin1String("Folders"))
        return currentDesktopFoldArray;
    if (title == QLatin1String("Pictures"))
        return currentDesktopPicArray;
    if (title == QLatin1String("Documents"))
        return currentDesktopDocArray;
    if (title == QLatin1String("Videos"))
        return currentDesktopVidArray;
    if (title == QLatin1String("Archives"))
        return currentDesktopArchArray;
    if (title == QLatin1String("Other"))
        return currentDesktopotherArray;
    return currentDesktopAllArray;
}

void AppDelegate::addShawDesktopByPath(const QString &path)
{
    std::shared_ptr<JXFileNode> record = buildDesktopRecord(path);
    const QString &kind = record->fileKindType();
    JXFileNodeList *list = kind == DesktopKind::Pictures ? currentDesktopPicArray.get()
        : kind == DesktopKind::Archives                  ? currentDesktopArchArray.get()
        : kind == DesktopKind::Documents                 ? currentDesktopDocArray.get()
        : kind == DesktopKind::Folder                    ? currentDesktopFoldArray.get()
                                                         : currentDesktopotherArray.get();
    list->push_back(record);
    currentDesktopAllArray->push_back(std::move(record));
}

qint32 AppDelegate::GetImageType(const char *extension)
{
    return lookupExtension(kPictureExtensions, extension);
}

qint32 AppDelegate::GetViedoType(const char *extension)
{
    return lookupExtension(kVideoExtensions, extension);
}

qint32 AppDelegate::GetAudioType(const char *extension)
{
    return lookupExtension(kAudioExtensions, extension);
}

qint32 AppDelegate::GetDocumentType(const char *extension)
{
    return lookupExtension(kDocumentExtensions, extension);
}

qint32 AppDelegate::GetArchiveType(const char *extension)
{
    return lookupExtension(kArchiveExtensions, extension);
}
