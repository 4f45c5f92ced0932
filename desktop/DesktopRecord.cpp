#include "desktop/DesktopRecord.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include "desktop/ExtensionTables.h"
#include "platform/DateText.h"
#include "platform/FileManager.h"
#include "platform/PathComponents.h"
#include "platform/PictureCache.h"
#include "platform/SizeText.h"
#include "platform/Thumbnail.h"

namespace {

QString kindOfFile(const QString &path)
{
    const QByteArray extension = platform::pathExtension(path).toUtf8();
    if (lookupExtension(kPictureExtensions, extension.constData()) >= 0)
        return DesktopKind::Pictures;
    if (lookupExtension(kArchiveExtensions, extension.constData()) >= 0)
        return DesktopKind::Archives;
    if (lookupExtension(kDocumentExtensions, extension.constData()) >= 0)
        return DesktopKind::Documents;
    return DesktopKind::Other;
}

QString kindOf(const QString &path, bool isFolder)
{
    if (isFolder)
        return platform::pathExtension(path) == QLatin1String("rtfd") ? DesktopKind::Documents
                                                                      : DesktopKind::Folder;
    return kindOfFile(path);
}

platform::SizedImage workspaceIcon(const QString &path)
{
    return { platform::fileIconImage(path, 64), QSizeF(64, 64) };
}

// The pictures' own icons, decoded at the size they are shown, on workers that live as long as
// the application: several, so that a folder of camera pictures has its icons made side by side.
platform::PictureCache &pictureIcons()
{
    static QPointer<platform::PictureCache> cache;
    if (!cache)
        cache = new platform::PictureCache(
            [](const QString &path, int) {
                return platform::readPicture(path, pictureIconSize)
                    .value_or(platform::SizedImage {});
            },
            std::clamp(QThread::idealThreadCount() / 2, 2, 8), QCoreApplication::instance());
    return *cache;
}

} // namespace

QString desktopKindOfPath(const QString &path)
{
    bool isFolder = false;
    return kindOf(path,
        platform::FileManager::defaultManager().fileExistsAtPath(path, &isFolder) && isFolder);
}

QSizeF pictureIconSize(const QSizeF &picture)
{
    const double w = picture.width();
    const double h = picture.height();
    if (w > h)
        return QSizeF(64, h * 64 / w);
    return QSizeF(w * 54 / h, 54);
}

std::shared_ptr<JXFileNode> buildDesktopRecord(const QString &path)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    auto record = std::make_shared<JXFileNode>();
    record->setFileName(platform::lastPathComponent(path));
    record->setFullFilePath(path);

    const auto attributes = files.attributesOfItemAtPath(path);
    if (attributes) {
        record->setFilesizenumber(attributes->size);
        record->setFileSize(platform::sizeTextString(attributes->size));
        record->setThefileModifyDate(attributes->modificationDate);
        record->setFileCreateDate(platform::standardDateDescription(attributes->creationDate));
        record->setFileModifyDate(platform::standardDateDescription(attributes->modificationDate));
    }

    // The item's own look answers the folder test unless it is a link, which is followed.
    bool isFolder = false;
    if (attributes && !attributes->isSymbolicLink)
        isFolder = attributes->isDirectory;
    else if (attributes)
        isFolder = files.fileExistsAtPath(path, &isFolder) && isFolder;
    const QString kind = kindOf(path, isFolder);
    record->setFileKindType(kind);

    record->setFileIconMaker([path] { return workspaceIcon(path); });
    if (kind == DesktopKind::Pictures) {
        // Decoded once it is first asked for, by a row or a cell that shows it: opening a folder
        // of pictures decodes none that nothing shows.
        record->setPictureIconSource([path](const std::function<void()> &changed) {
            platform::PictureCache::Ready ready;
            if (changed)
                ready = [changed](const platform::SizedImage &) { changed(); };
            return pictureIcons().picture(path, 0, std::move(ready));
        });
    }
    return record;
}
