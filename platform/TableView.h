#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include <QMenu>

class QItemSelection;
class QMimeData;

namespace platform {

class TableView;

// A cell that a data source fills for one row and column. A text or image left unset shows nothing.
class TableCellView
{
public:
    virtual ~TableCellView();

    QString identifier;
    std::optional<QString> text;
    QImage image;
    std::optional<QFont> font;
    std::optional<QColor> textColor;

    // What the row shows; a cell with more than one text field joins them.
    virtual QString displayText() const { return text.value_or(QString()); }
    virtual std::optional<bool> checkState() const { return std::nullopt; }
    // A cell with a check state gets the clicks on its box; a double click on its row comes here
    // when the table has no double action.
    virtual void checkBoxClicked() { }
    virtual void doubleClicked() { }
};

class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual qsizetype numberOfRowsInTableView(TableView *tableView) = 0;
    virtual std::shared_ptr<TableCellView> tableView_viewForTableColumn_row(
        TableView *tableView, const QString &column, qsizetype row)
        = 0;
    // The item a row shows, as the data source knows it: the record itself, or a key. A click, a
    // double click, a selection and the row menu take it with the row, so that what is chosen then
    // acts on that item, not on whatever stands at the row later. Nothing by default.
    virtual QVariant tableView_itemForRow(TableView *tableView, qsizetype row)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(row);
        return {};
    }
};

// Told about each cell before the table shows it, to change its look.
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableView_willDisplayCell_forTableColumn_row(
        TableView *tableView, TableCellView &cell, const QString &column, qsizetype row)
        = 0;
};

// Where a drop lands: on a row, or above it (the row after the last one: below every row).
enum class TableViewDropOperation { On, Above };

// What a table asks while its rows are dragged and dropped, once it has a drag delegate.
class TableViewDragDelegate
{
public:
    virtual ~TableViewDragDelegate() = default;
    // Puts the dragged rows on the drag's pasteboard; false refuses the drag.
    virtual bool tableView_writeRowsWithIndexes_toPasteboard(
        TableView *tableView, const QList<qsizetype> &rowIndexes, QMimeData *pasteboard)
        = 0;
    // The action a drop there would take; Qt::IgnoreAction refuses it.
    virtual Qt::DropAction tableView_validateDrop_proposedRow_proposedDropOperation(
        TableView *tableView, const QMimeData *info, qsizetype row,
        TableViewDropOperation operation)
        = 0;
    virtual bool tableView_acceptDrop_row_dropOperation(TableView *tableView, const QMimeData *info,
        qsizetype row, TableViewDropOperation operation)
        = 0;
};

// A table whose rows come from a data source, by column identifier. The identifiers come from the
// dynamic property `columns` (titles from `columnTitles`) or from setColumns(). Cells are asked for
// once per reload and kept until the next one.
class TableView : public QTableView
{
    Q_OBJECT
public:
    using CellFactory = std::function<std::shared_ptr<TableCellView>()>;

    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource *dataSource);
    TableViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(TableViewDelegate *delegate) { m_delegate = delegate; }
    TableViewDelegate *delegate() const { return m_delegate; }

    void setColumns(const QStringList &identifiers, const QStringList &titles = {});
    QStringList columnIdentifiers() const;

    void registerCellClass(const QString &identifier, CellFactory factory);
    std::shared_ptr<TableCellView> makeViewWithIdentifier(
        const QString &identifier, QObject *owner) const;

    void reloadData();
    void deselectAll(QObject *sender);
    void setNeedsDisplay(bool flag);

    qsizetype selectedRow() const; // -1 without a selection
    QList<qsizetype> selectedRowIndexes() const;
    // The item of the selected row, taken from the data source when the row was selected; nothing
    // without a selection.
    QVariant selectedItem() const;
    void selectRow(qsizetype row, bool extend = false);

    // What the last click, double click or row menu found, taken at that moment: the row under the
    // pointer (-1 outside the rows) with its item, and the rows selected then with theirs. It stays
    // until the next click, whatever happens to the list meanwhile.
    struct ClickedRows
    {
        qsizetype row = -1;
        QVariant item;
        QList<qsizetype> selectedRows; // in row order
        QVariantList selectedItems; // one for each selected row
        qsizetype rowCount = 0; // the rows the table showed

        // The item taken for the clicked row or a selected one; nothing for any other row.
        QVariant itemAt(qsizetype index) const;
    };
    const ClickedRows &clickedRows() const { return m_clicked; }
    qsizetype clickedRow() const { return m_clicked.row; }
    QVariant clickedItem() const { return m_clicked.item; }

    // A call that gives the cell a new image later (its item's picture, come from a worker) while
    // the cell is still one the table shows, and redraws the table. Main thread.
    std::function<void(const QImage &)> cellImageSetter(const std::shared_ptr<TableCellView> &cell);

    void setTarget(QObject *target) { m_target = target; }
    void setDoubleAction(const QString &message) { m_doubleAction = message; }
    void setAllowsMultipleSelection(bool allows);
    void setRowMenu(QMenu *menu) { m_rowMenu = menu; }
    void setHeaderViewHidden(bool hidden);

    // Rows may be dragged (within the table) once a drag delegate is set; drops are taken only
    // when they carry one of the registered types.
    void setDragDelegate(TableViewDragDelegate *delegate);
    void registerForDraggedTypes(const QStringList &types) { m_draggedTypes = types; }

    // Test helpers, the same paths as a real click: the row menu opens on the row (with the rows
    // selected now) without showing.
    void simulateDoubleClick(qsizetype row);
    void simulateRowMenu(qsizetype row);
    // Drags the rows and drops them at row; false when the delegate refuses either.
    bool simulateDrag(
        const QList<qsizetype> &rows, qsizetype row, TableViewDropOperation operation);
    void simulateCheckBoxClick(qsizetype row, int column = 0);

    QVariant cellData(qsizetype row, int column, int role = Qt::DisplayRole) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class Model;
    Model *m_model;
    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    QHash<QString, CellFactory> m_cellFactories;
    QPointer<QObject> m_target;
    QString m_doubleAction;
    QPointer<QMenu> m_rowMenu;
    ClickedRows m_clicked;
    QHash<qsizetype, QVariant> m_selectedItems; // the item of each selected row, taken then
    TableViewDragDelegate *m_dragDelegate = nullptr;
    QStringList m_draggedTypes;

    QVariant itemForRow(qsizetype row) const;
    // Takes the row under the pointer, the selected rows and their items.
    void rememberClickedRow(qsizetype row);
    void selectionDidChange(const QItemSelection &selected, const QItemSelection &deselected);
    bool carriesDraggedType(const QMimeData *data) const;
    // The drop row and operation for a point in the viewport.
    std::pair<qsizetype, TableViewDropOperation> dropTarget(const QPoint &point) const;
};

} // namespace platform
