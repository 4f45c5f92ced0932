#include "desktop/DesktopRecord.h"

#include <QThreadPool>

#include <atomic>
#include <future>

#include "app/DateText.h"
#include "app/SizeText.h"
#include "desktop/ExtensionTables.h"
#include "platform/FileManager.h"
#include "platform/Thumbnail.h"

namespace {

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString kindOfFile(const QString &path)
{
    const QByteArray extension = pathExtension(path).toUtf8();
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
        return pathExtension(path) == QLatin1String("rtfd") ? DesktopKind::Documents
                                                            : DesktopKind::Folder;
    return kindOfFile(path);
}

platform::SizedImage workspaceIcon(const QString &path)
{
    return { platform::fileIconImage(path, 64), QSizeF(64, 64) };
}

// One picture's icon, decoded once: by the thread pool, or by whoever asks for it before the pool
// has come to it. So a row asks for no longer than its own picture takes, however many pictures
// wait in the pool's queue before it.
struct PictureIcon
{
    explicit PictureIcon(const QString &picturePath)
        : path(picturePath)
    { }

    void decode()
    {
        if (!claimed.test_and_set())
            decoded.set_value(platform::readPicture(path, pictureIconSize));
    }

    const QString path;
    std::atomic_flag claimed; // clear
    std::promise<std::optional<platform::SizedImage>> decoded;
    const std::shared_future<std::optional<platform::SizedImage>> icon
        = decoded.get_future().share();
};

} // namespace

QString pathExtension(const QString &path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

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
    record->setFileName(lastComponent(path));
    record->setFullFilePath(path);

    const auto attributes = files.attributesOfItemAtPath(path);
    if (attributes) {
        record->setFilesizenumber(attributes->size);
        record->setFileSize(sizeTextString(attributes->size));
        record->setThefileModifyDate(attributes->modificationDate);
        record->setFileCreateDate(standardDateDescription(attributes->creationDate));
        record->setFileModifyDate(standardDateDescription(attributes->modificationDate));
    }

    // The item's own look answers the folder test unless it is a link, which is followed.
    bool isFolder = false;
    if (attributes && !attributes->isSymbolicLink)
        isFolder = attributes->isDirectory;
    else if (attributes)
        isFolder = files.fileExistsAtPath(path, &isFolder) && isFolder;
    const QString kind = kindOf(path, isFolder);
    record->setFileKindType(kind);

    if (kind == DesktopKind::Pictures) {
        // Decoded on the thread pool from now on, so that a folder of camera pictures has its
        // icons made side by side. The pool skips a record that has gone, or whose icon was
        // already made when it was first asked for.
        auto picture = std::make_shared<PictureIcon>(path);
        QThreadPool::globalInstance()->start([pending = std::weak_ptr<PictureIcon>(picture)] {
            if (const std::shared_ptr<PictureIcon> icon = pending.lock())
                icon->decode();
        });
        record->setFileIconMaker([picture] {
            picture->decode();
            if (const std::optional<platform::SizedImage> &image = picture->icon.get())
                return *image;
            return workspaceIcon(picture->path);
        });
    } else {
        record->setFileIconMaker([path] { return workspaceIcon(path); });
    }
    return record;
}
