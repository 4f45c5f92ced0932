#pragma once

#include <QHash>
#include <QImage>
#include <QListView>
#include <QSize>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace platform {

class ImageBrowserView;
class PictureCache;

// The representation type of an item whose cell picture the browser makes from a file path.
inline const QString ImageBrowserPathRepresentationType
    = QStringLiteral("IKImageBrowserPathRepresentationType");

// What the browser asks of each item it shows.
class ImageBrowserItem
{
public:
    virtual ~ImageBrowserItem() = default;
    virtual QString imageRepresentationType() const = 0;
    virtual QVariant imageRepresentation() const = 0; // for the path type: the path
    virtual QString imageUID() const = 0; // one cell picture per identifier
    virtual QString imageTitle() const = 0;
};

class ImageBrowserDataSource
{
public:
    virtual ~ImageBrowserDataSource() = default;
    virtual quint64 numberOfItemsInImageBrowser(ImageBrowserView *browser) = 0;
    virtual std::shared_ptr<ImageBrowserItem> imageBrowser_itemAtIndex(
        ImageBrowserView *browser, quint64 index)
        = 0;
};

class ImageBrowserDelegate
{
public:
    virtual ~ImageBrowserDelegate() = default;
    virtual void imageBrowser_cellWasDoubleClickedAtIndex(ImageBrowserView *browser, quint64 index)
    {
        Q_UNUSED(browser);
        Q_UNUSED(index);
    }
};

// The image browser: a grid of cells, a picture each with its title below, over a QListView in
// icon mode. Items come from the data source, asked again on each reload. A cell's picture for a
// path item is made by the browser: the file's thumbnail decoded at the cell's size on a worker,
// else its icon; it is started when the cell is first drawn (cells never shown decode nothing),
// shows the icon until it has come, and is kept while the file stays the one it was made from.
class ImageBrowserView : public QListView
{
    Q_OBJECT
public:
    enum CellsStyle { CellsStyleNone = 0, CellsStyleTitled = 1 };

    explicit ImageBrowserView(QWidget *parent = nullptr);
    ~ImageBrowserView() override;

    void setDataSource(ImageBrowserDataSource *dataSource);
    void setDelegate(ImageBrowserDelegate *delegate) { m_delegate = delegate; }

    void setCellsStyleMask(int mask);
    void setAllowsMultipleSelection(bool allows);
    void setCellSize(const QSize &size);
    QSize cellSize() const { return m_cellSize; }
    void setIntercellSpacing(const QSize &spacing);
    QSize intercellSpacing() const { return m_spacing; }

    void reloadData();
    void setNeedsDisplay(bool flag);

    // What the cells show now, for tests and screens: each item's title.
    QStringList cellTitles() const;
    QImage cellImage(quint64 index) const;
    // Whether no cell's picture is still being made, and how many have been started.
    bool picturesAreIdle() const;
    int picturesStarted() const;
    // The same path as a real double click.
    void simulateDoubleClick(quint64 index);

private:
    class Model;
    void layOut();

    Model *m_model;
    PictureCache *m_thumbnails; // a child: goes with the view
    ImageBrowserDelegate *m_delegate = nullptr;
    QSize m_cellSize { 85, 85 };
    QSize m_spacing { 30, 30 };
    bool m_titled = true;
};

} // namespace platform
