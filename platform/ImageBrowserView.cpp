#include "platform/ImageBrowserView.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include "platform/PictureCache.h"
#include "platform/Thumbnail.h"

namespace platform {

class ImageBrowserView::Model : public QAbstractListModel
{
public:
    explicit Model(ImageBrowserView *view)
        : QAbstractListModel(view)
        , m_view(view)
    { }

    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.isValid() || !dataSource)
            return 0;
        if (!m_count)
            m_count = dataSource->numberOfItemsInImageBrowser(m_view);
        return int(std::min<quint64>(*m_count, quint64(std::numeric_limits<int>::max())));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const std::shared_ptr<ImageBrowserItem> item = itemAt(index.row());
        if (!item)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return m_view->m_titled || role == Qt::ToolTipRole ? item->imageTitle() : QString();
        case Qt::DecorationRole:
            return QPixmap::fromImage(picture(index.row(), *item));
        default:
            return {};
        }
    }

    std::shared_ptr<ImageBrowserItem> itemAt(int row) const
    {
        if (row < 0 || row >= rowCount({}))
            return nullptr;
        auto found = m_items.constFind(row);
        if (found != m_items.constEnd())
            return *found;
        auto item = dataSource->imageBrowser_itemAtIndex(m_view, quint64(row));
        m_items.insert(row, item);
        return item;
    }

    // The cell's picture, centred on a canvas of the cell's size. A path's thumbnail is made on
    // a worker once the cell is first drawn, at the cell's size, and kept while the file is the
    // one it was made from; the file's icon stands in until it has come.
    QImage picture(int row, const ImageBrowserItem &item) const
    {
        const QSize cell = m_view->m_cellSize;
        QImage image;
        if (item.imageRepresentationType() == ImageBrowserPathRepresentationType) {
            const QString path = item.imageRepresentation().toString();
            const auto made = m_view->m_thumbnails->picture(path, packedSize(cell),
                [model = QPointer<const Model>(this), row, uid = item.imageUID()](
                    const SizedImage &) {
                    if (model)
                        model->pictureCame(row, uid);
                });
            image = made && !made->isNull()
                ? made->image
                : fileIconImage(path, std::min(cell.width(), cell.height()));
        } else {
            image = item.imageRepresentation().value<QImage>();
        }
        // Drawn once for each picture: a cell is asked for at every paint.
        const QPair<qint64, QSize> key(image.cacheKey(), cell);
        if (const auto drawn = m_canvases.constFind(key); drawn != m_canvases.constEnd())
            return *drawn;
        QImage canvas(cell, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        if (!image.isNull()) {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QSizeF drawn = sizeFittingInto(QSizeF(image.size()), QSizeF(cell));
            painter.drawImage(QRectF(QPointF((cell.width() - drawn.width()) / 2,
                                         (cell.height() - drawn.height()) / 2),
                                  drawn),
                image);
        }
        if (m_canvases.size() > 512)
            m_canvases.clear();
        m_canvases.insert(key, canvas);
        return canvas;
    }

    // A thumbnail has come: the cell that asked for it is drawn again, while it shows that item.
    void pictureCame(int row, const QString &uid) const
    {
        const auto shown = m_items.constFind(row);
        if (shown == m_items.constEnd() || !*shown || (*shown)->imageUID() != uid)
            return;
        const QModelIndex cell = index(row);
        Q_EMIT const_cast<Model *>(this)->dataChanged(cell, cell, { Qt::DecorationRole });
    }

    static int packedSize(const QSize &size) { return (size.width() << 16) | size.height(); }

    void reload()
    {
        beginResetModel();
        m_count.reset();
        m_items.clear();
        endResetModel();
    }

    ImageBrowserDataSource *dataSource = nullptr;

private:
    ImageBrowserView *m_view;
    mutable std::optional<quint64> m_count;
    mutable QHash<int, std::shared_ptr<ImageBrowserItem>> m_items;
    mutable QHash<QPair<qint64, QSize>, QImage> m_canvases; // (the picture's cacheKey, cell)
};

ImageBrowserView::ImageBrowserView(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
    // Two workers: a cell's thumbnail decodes at the cell's size in a few milliseconds.
    , m_thumbnails(new PictureCache(
          [](const QString &path, int packed) {
              QImage image
                  = thumbnailImage(path, QSizeF((packed >> 16) & 0xFFFF, packed & 0xFFFF), true);
              const QSizeF size(image.size());
              return SizedImage { std::move(image), size };
          },
          2, this))
{
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    layOut();
    connect(this, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &index) { simulateDoubleClick(quint64(index.row())); });
}

ImageBrowserView::~ImageBrowserView() = default;

void ImageBrowserView::setDataSource(ImageBrowserDataSource *dataSource)
{
    m_model->dataSource = dataSource;
    reloadData();
}

void ImageBrowserView::setCellsStyleMask(int mask)
{
    m_titled = mask & CellsStyleTitled;
    layOut();
    m_model->reload();
}

void ImageBrowserView::setAllowsMultipleSelection(bool allows)
{
    setSelectionMode(
        allows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ImageBrowserView::setCellSize(const QSize &size)
{
    m_cellSize = size;
    layOut();
    m_model->reload();
}

void ImageBrowserView::setIntercellSpacing(const QSize &spacing)
{
    m_spacing = spacing;
    layOut();
}

void ImageBrowserView::layOut()
{
    setIconSize(m_cellSize);
    const int title = m_titled ? fontMetrics().height() + 4 : 0;
    setGridSize(QSize(
        m_cellSize.width() + m_spacing.width(), m_cellSize.height() + title + m_spacing.height()));
}

void ImageBrowserView::reloadData()
{
    m_model->reload();
}

void ImageBrowserView::setNeedsDisplay(bool flag)
{
    if (flag)
        viewport()->update();
}

QStringList ImageBrowserView::cellTitles() const
{
    QStringList titles;
    for (int row = 0; row < m_model->rowCount({}); ++row) {
        const auto item = m_model->itemAt(row);
        titles.append(item ? item->imageTitle() : QString());
    }
    return titles;
}

QImage ImageBrowserView::cellImage(quint64 index) const
{
    const auto item = m_model->itemAt(int(index));
    return item ? m_model->picture(int(index), *item) : QImage();
}

bool ImageBrowserView::picturesAreIdle() const
{
    return m_thumbnails->isIdle();
}

int ImageBrowserView::picturesStarted() const
{
    return m_thumbnails->picturesStarted();
}

void ImageBrowserView::simulateDoubleClick(quint64 index)
{
    if (m_delegate && index < quint64(m_model->rowCount({})))
        m_delegate->imageBrowser_cellWasDoubleClickedAtIndex(this, index);
}

} // namespace platform
