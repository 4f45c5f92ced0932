#include "trash/TrashIconCache.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QThread>

#include <algorithm>

#include "platform/FileManager.h"
#include "platform/TableView.h"
#include "platform/Workspace.h"

QSizeF scaledIconSize(const QSizeF &imageSize, qreal longerSide)
{
    const qreal width = imageSize.width();
    const qreal height = imageSize.height();
    if (width <= 0 || height <= 0)
        return { longerSide, longerSide };
    if (width > height)
        return { longerSide, height * longerSide / width };
    return { width * longerSide / height, longerSide };
}

namespace {

QImage scaledTo(const QImage &image, qreal longerSide)
{
    if (image.isNull())
        return image;
    const QSize target = scaledIconSize(image.size(), longerSide).toSize().expandedTo(QSize(1, 1));
    if (image.size() == target)
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage decodedTrashPicture(const QString &path, qreal longerSide)
{
    const std::unique_ptr<QFile> file
        = platform::FileManager::defaultManager().openRegularFileForReading(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    // Where the format tells its size up front, the decoder works at the drawn size (a JPEG
    // decodes at an eighth of its size and is scaled from there).
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(scaledIconSize(size, longerSide).toSize().expandedTo(QSize(1, 1)));
    return scaledTo(reader.read(), longerSide);
}

TrashIconCache::TrashIconCache(QObject *parent)
    : QObject(parent)
    // A picture decodes at an eighth of its size in a few milliseconds: two workers keep up with
    // any scrolling and leave the processor to the drawing.
    , m_pictures(new platform::PictureCache(
          [](const QString &path, int longerSide) {
              QImage picture = decodedTrashPicture(path, longerSide);
              const QSizeF size(picture.size());
              return platform::SizedImage { std::move(picture), size };
          },
          std::clamp(QThread::idealThreadCount() - 1, 1, 2), this))
{ }

TrashIconCache::~TrashIconCache() = default;

TrashIconCache *TrashIconCache::of(platform::TableView *table)
{
    if (!table)
        return nullptr;
    auto *cache = table->findChild<TrashIconCache *>(QString(), Qt::FindDirectChildrenOnly);
    return cache ? cache : new TrashIconCache(table);
}

QImage TrashIconCache::icon(const QString &path, qreal longerSide, Ready ready)
{
    const int side = qRound(longerSide);
    platform::PictureCache::Ready whenMade;
    if (ready) {
        // An item that proves to be no picture keeps its kind's icon, which is right already.
        whenMade = [ready = std::move(ready)](const platform::SizedImage &picture) {
            if (!picture.isNull())
                ready(picture.image);
        };
    }
    const auto picture = m_pictures->picture(path, side, std::move(whenMade));
    if (picture && !picture->isNull())
        return picture->image;
    return kindIcon(path, side);
}

QImage TrashIconCache::cellIcon(platform::TableView *table,
    const std::shared_ptr<platform::TableCellView> &cell, const QString &path, qreal longerSide)
{
    if (!table)
        return {};
    return of(table)->icon(path, longerSide, table->cellImageSetter(cell));
}

QImage TrashIconCache::kindIcon(const QString &path, int longerSide)
{
    const QIcon icon = platform::Workspace::shared().iconForFile(path);
    const QPair<qint64, int> key { icon.cacheKey(), longerSide };
    auto found = m_kindIcons.constFind(key);
    if (found != m_kindIcons.constEnd())
        return *found;
    const QSize available = icon.actualSize(QSize(64, 64));
    return *m_kindIcons.insert(key, scaledTo(icon.pixmap(available).toImage(), longerSide));
}
