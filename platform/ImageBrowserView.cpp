#include "platform/ImageBrowserView.h"

#include <sys/stat.h>

#include <QAbstractListModel>
#include <QPainter>
#include <QPixmap>

#include "platform/PathCodec.h"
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
            return QPixmap::fromImage(picture(*item));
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

    // The cell's picture, centred on a canvas of the cell's size.
    QImage picture(const ImageBrowserItem &item) const
    {
        const QString uid = item.imageUID();
        const bool fromPath = item.imageRepresentationType() == ImageBrowserPathRepresentationType;
        const QString path = fromPath ? item.imageRepresentation().toString() : QString();
        // A path's picture is kept while the file is the one it was made from: another file that
        // comes to the same path later (a name used again) gets its own.
        const FileStamp stamp = fromPath ? stampOf(path) : FileStamp {};
        auto cached = m_pictures.constFind(uid);
        if (cached != m_pictures.constEnd() && cached->stamp == stamp)
            return cached->picture;
        const QSize cell = m_view->m_cellSize;
        QImage image;
        if (fromPath) {
            image = thumbnailImage(path, QSizeF(cell), true);
            if (image.isNull())
                image = fileIconImage(path, std::min(cell.width(), cell.height()));
        } else {
            image = item.imageRepresentation().value<QImage>();
        }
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
        m_pictures.insert(uid, { canvas, stamp });
        return canvas;
    }

    void reload(bool keepPictures)
    {
        beginResetModel();
        m_count.reset();
        m_items.clear();
        if (!keepPictures)
            m_pictures.clear();
        endResetModel();
    }

    ImageBrowserDataSource *dataSource = nullptr;

private:
    ImageBrowserView *m_view;
    mutable std::optional<quint64> m_count;
    mutable QHash<int, std::shared_ptr<ImageBrowserItem>> m_items;
    struct FileStamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;
        bool operator==(const FileStamp &) const = default;
    };
    struct CachedPicture
    {
        QImage picture;
        FileStamp stamp;
    };

    // What the item at path is now (the target of a link), without opening it.
    static FileStamp stampOf(const QString &path)
    {
        struct stat st
        {
        };
        if (!isSystemPath(path) || ::stat(encodePath(path).constData(), &st) != 0)
            return {};
        return { st.st_dev, st.st_ino, st.st_size,
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec };
    }

    mutable QHash<QString, CachedPicture> m_pictures;
};

ImageBrowserView::ImageBrowserView(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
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
    m_model->reload(true);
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
    m_model->reload(false);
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
    m_model->reload(true);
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
    return item ? m_model->picture(*item) : QImage();
}

void ImageBrowserView::simulateDoubleClick(quint64 index)
{
    if (m_delegate && index < quint64(m_model->rowCount({})))
        m_delegate->imageBrowser_cellWasDoubleClickedAtIndex(this, index);
}

} // namespace platform
