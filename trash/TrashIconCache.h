#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

#include "platform/PictureCache.h"

namespace platform {
class TableCellView;
class TableView;
} // namespace platform

// The icons of a trash table's rows. An item that is a picture shows itself, decoded at the size
// it is drawn at (QImageReader::setScaledSize) on a worker thread, once per path, modification
// time and size; until then, and for everything else, it shows the workspace's icon of its kind.
// Only regular files are ever opened (a FIFO or a terminal would block), and nothing is read on
// the main thread but the item's attributes (the pictures come from a platform::PictureCache).
//
// One cache belongs to each table, as a child object of it (of(table)), and goes with it: its
// destructor drops the decodes still queued and waits for the running ones. Main thread only.
class TrashIconCache : public QObject
{
    Q_OBJECT
public:
    using Ready = std::function<void(const QImage &)>;

    explicit TrashIconCache(QObject *parent = nullptr);
    ~TrashIconCache() override;

    // The cache of `table`, made on first use.
    static TrashIconCache *of(platform::TableView *table);

    // The icon to draw now for the item at `path`, its longer side `longerSide` points. When the
    // item's picture is still being decoded, the kind's icon comes back now and `ready` is called
    // later, on the main thread, with the picture (it is not called for an item that proves to be
    // no picture: its kind's icon stays right).
    QImage icon(const QString &path, qreal longerSide, Ready ready = {});

    // The icon a cell of `table` shows now for the item at `path`; when the item's picture
    // arrives later, the cell takes it and the table is redrawn.
    static QImage cellIcon(platform::TableView *table,
        const std::shared_ptr<platform::TableCellView> &cell, const QString &path,
        qreal longerSide);

    // For tests: whether no decode is queued or running, and how many have been started.
    bool isIdle() const { return m_pictures->isIdle(); }
    int decodesStarted() const { return m_pictures->picturesStarted(); }

private:
    QImage kindIcon(const QString &path, int longerSide);

    platform::PictureCache *m_pictures; // a child: goes with this cache
    QHash<QPair<qint64, int>, QImage> m_kindIcons; // (QIcon::cacheKey, longer side)
};

// The size an icon is drawn at: its aspect kept, its longer side `longerSide` points (a square
// image becomes longerSide by longerSide).
QSizeF scaledIconSize(const QSizeF &imageSize, qreal longerSide);

// The picture of a regular file decoded at its drawn size (longer side `longerSide`, aspect kept),
// or a null image when the item is not a regular file or not a picture. Any thread.
QImage decodedTrashPicture(const QString &path, qreal longerSide);
