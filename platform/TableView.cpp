#include "platform/TableView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include "platform/InterfaceLoader.h"

namespace platform {

TableCellView::~TableCellView() = default;

class TableView::Model : public QAbstractTableModel
{
public:
    explicit Model(TableView *view)
        : QAbstractTableModel(view)
        , m_view(view)
    { }

    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.isValid() || !m_view->m_dataSource)
            return 0;
        if (!m_rowCount)
            m_rowCount = m_view->m_dataSource->numberOfRowsInTableView(m_view);
        return static_cast<int>(std::max<qsizetype>(0, *m_rowCount));
    }

    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(identifiers.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
            || section >= identifiers.size())
            return {};
        return section < titles.size() ? titles.at(section) : identifiers.at(section);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const std::shared_ptr<TableCellView> cell = cellAt(index.row(), index.column());
        if (!cell)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return cell->displayText();
        case Qt::DecorationRole:
            if (cell->image.isNull())
                return {};
            return QPixmap::fromImage(cell->image);
        case Qt::CheckStateRole:
            if (const auto state = cell->checkState())
                return *state ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::FontRole:
            if (cell->font)
                return *cell->font;
            return {};
        case Qt::ForegroundRole:
            if (cell->textColor)
                return *cell->textColor;
            return {};
        default:
            return {};
        }
    }

    // Rows may be dragged, and dropped on, once the table has a drag delegate; a cell with a check
    // state has a box the user can click.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (m_view->m_dragDelegate)
            flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        if (const auto cell = cellAt(index.row(), index.column()); cell && cell->checkState())
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QStringList mimeTypes() const override { return m_view->m_draggedTypes; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        Q_UNUSED(value);
        const auto cell = cellAt(index.row(), index.column());
        if (role != Qt::CheckStateRole || !cell || !cell->checkState())
            return false;
        cell->checkBoxClicked();
        Q_EMIT dataChanged(index, index, { Qt::CheckStateRole });
        return true;
    }

    std::shared_ptr<TableCellView> cellAt(int row, int column) const
    {
        if (!m_view->m_dataSource || row < 0 || column < 0 || column >= identifiers.size()
            || row >= rowCount({}))
            return nullptr;
        const quint64 key = (quint64(quint32(row)) << 32) | quint32(column);
        auto it = m_cells.constFind(key);
        if (it != m_cells.constEnd())
            return *it;
        auto cell = m_view->m_dataSource->tableView_viewForTableColumn_row(
            m_view, identifiers.at(column), row);
        if (cell && m_view->m_delegate)
            m_view->m_delegate->tableView_willDisplayCell_forTableColumn_row(
                m_view, *cell, identifiers.at(column), row);
        m_cells.insert(key, cell);
        return cell;
    }

    void reload()
    {
        beginResetModel();
        m_cells.clear();
        m_rowCount.reset();
        endResetModel();
    }

    QStringList identifiers;
    QStringList titles;

private:
    TableView *m_view;
    mutable std::optional<qsizetype> m_rowCount;
    mutable QHash<quint64, std::shared_ptr<TableCellView>> m_cells;
};

TableView::TableView(QWidget *parent)
    : QTableView(parent)
    , m_model(new Model(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(18, 18));
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TableView::selectionDidChange);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        rememberClickedRow(index.row());
        if (m_target && !m_doubleAction.isEmpty())
            sendAction(m_target, m_doubleAction, this);
        else if (const auto cell = m_model->cellAt(index.row(), index.column()))
            cell->doubleClicked();
    });
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void TableView::setColumns(const QStringList &identifiers, const QStringList &titles)
{
    m_model->identifiers = identifiers;
    m_model->titles = titles;
    reloadData();
    // Widths in points, from the dynamic property `columnWidths`, one per column.
    const QStringList widths = property("columnWidths").toStringList();
    for (int i = 0; i < widths.size() && i < identifiers.size(); ++i) {
        if (const int width = widths.at(i).toInt(); width > 0)
            setColumnWidth(i, width);
    }
}

QStringList TableView::columnIdentifiers() const
{
    if (m_model->identifiers.isEmpty()) {
        // The interface file gives the columns as dynamic properties, set after construction.
        auto *self = const_cast<TableView *>(this);
        const QStringList ids = property("columns").toStringList();
        if (!ids.isEmpty())
            self->setColumns(ids, property("columnTitles").toStringList());
    }
    return m_model->identifiers;
}

void TableView::registerCellClass(const QString &identifier, CellFactory factory)
{
    m_cellFactories.insert(identifier, std::move(factory));
}

std::shared_ptr<TableCellView> TableView::makeViewWithIdentifier(
    const QString &identifier, QObject *owner) const
{
    Q_UNUSED(owner);
    const CellFactory factory = m_cellFactories.value(identifier);
    std::shared_ptr<TableCellView> cell = factory ? factory() : std::make_shared<TableCellView>();
    cell->identifier = identifier;
    return cell;
}

void TableView::reloadData()
{
    if (m_model->identifiers.isEmpty())
        columnIdentifiers();
    m_model->reload(); // clears the selection without a signal
    m_selectedItems.clear();
}

void TableView::deselectAll(QObject *sender)
{
    Q_UNUSED(sender);
    clearSelection();
}

void TableView::setNeedsDisplay(bool flag)
{
    if (flag)
        viewport()->update();
}

qsizetype TableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), {}))
        return current.row();
    return rows.last().row();
}

QList<qsizetype> TableView::selectedRowIndexes() const
{
    QList<qsizetype> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariant TableView::selectedItem() const
{
    const qsizetype row = selectedRow();
    return row < 0 ? QVariant() : m_selectedItems.value(row);
}

QVariant TableView::ClickedRows::itemAt(qsizetype index) const
{
    if (index < 0)
        return {};
    if (index == row)
        return item;
    const qsizetype at = selectedRows.indexOf(index);
    return at < 0 ? QVariant() : selectedItems.value(at);
}

QVariant TableView::itemForRow(qsizetype row) const
{
    if (!m_dataSource || row < 0 || row >= m_model->rowCount({}))
        return {};
    return m_dataSource->tableView_itemForRow(const_cast<TableView *>(this), row);
}

void TableView::rememberClickedRow(qsizetype row)
{
    m_clicked = {};
    m_clicked.rowCount = m_model->rowCount({});
    m_clicked.row = row >= 0 && row < m_clicked.rowCount ? row : -1;
    m_clicked.item = itemForRow(m_clicked.row);
    for (const qsizetype selected : selectedRowIndexes()) {
        m_clicked.selectedRows.append(selected);
        m_clicked.selectedItems.append(m_selectedItems.contains(selected)
                ? m_selectedItems.value(selected)
                : itemForRow(selected));
    }
}

void TableView::selectionDidChange(const QItemSelection &selected, const QItemSelection &deselected)
{
    for (const QModelIndex &index : deselected.indexes())
        m_selectedItems.remove(index.row());
    for (const QModelIndex &index : selected.indexes()) {
        if (!m_selectedItems.contains(index.row()))
            m_selectedItems.insert(index.row(), itemForRow(index.row()));
    }
}

std::function<void(const QImage &)> TableView::cellImageSetter(
    const std::shared_ptr<TableCellView> &cell)
{
    return [weakCell = std::weak_ptr<TableCellView>(cell), table = QPointer<TableView>(this)](
               const QImage &image) {
        const auto shown = weakCell.lock();
        if (!shown || !table)
            return; // reloaded meanwhile: the new cells ask again
        shown->image = image;
        table->viewport()->update();
    };
}

void TableView::selectRow(qsizetype row, bool extend)
{
    if (!extend)
        clearSelection();
    const QModelIndex index = m_model->index(static_cast<int>(row), 0);
    if (!index.isValid())
        return;
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TableView::setAllowsMultipleSelection(bool allows)
{
    setSelectionMode(
        allows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TableView::setHeaderViewHidden(bool hidden)
{
    horizontalHeader()->setVisible(!hidden);
}

void TableView::simulateDoubleClick(qsizetype row)
{
    selectRow(row);
    rememberClickedRow(row);
    if (m_target && !m_doubleAction.isEmpty())
        sendAction(m_target, m_doubleAction, this);
}

void TableView::simulateRowMenu(qsizetype row)
{
    rememberClickedRow(row);
}

void TableView::simulateCheckBoxClick(qsizetype row, int column)
{
    m_model->setData(m_model->index(static_cast<int>(row), column), QVariant(), Qt::CheckStateRole);
}

QVariant TableView::cellData(qsizetype row, int column, int role) const
{
    return m_model->data(m_model->index(static_cast<int>(row), column), role);
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event); // the selection first, as the click leaves it
    rememberClickedRow(index.isValid() ? index.row() : -1);
}

void TableView::setDragDelegate(TableViewDragDelegate *delegate)
{
    m_dragDelegate = delegate;
    setDragEnabled(delegate != nullptr);
    setAcceptDrops(delegate != nullptr);
    setDropIndicatorShown(delegate != nullptr);
    setDragDropMode(delegate ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

bool TableView::carriesDraggedType(const QMimeData *data) const
{
    if (!data)
        return false;
    for (const QString &type : m_draggedTypes) {
        if (data->hasFormat(type))
            return true;
    }
    return false;
}

std::pair<qsizetype, TableViewDropOperation> TableView::dropTarget(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return { m_model->rowCount({}), TableViewDropOperation::Above };
    const QRect rect = visualRect(index);
    const int quarter = std::max(1, rect.height() / 4);
    if (point.y() < rect.top() + quarter)
        return { index.row(), TableViewDropOperation::Above };
    if (point.y() >= rect.bottom() - quarter)
        return { index.row() + 1, TableViewDropOperation::Above };
    return { index.row(), TableViewDropOperation::On };
}

void TableView::startDrag(Qt::DropActions supportedActions)
{
    const QList<qsizetype> rows = selectedRowIndexes();
    if (!m_dragDelegate || rows.isEmpty())
        return;
    auto *data = new QMimeData;
    if (!m_dragDelegate->tableView_writeRowsWithIndexes_toPasteboard(this, rows, data)) {
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions, Qt::MoveAction);
}

void TableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_dragDelegate && carriesDraggedType(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_dragDelegate || !carriesDraggedType(event->mimeData())) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event); // the drop indicator
    const auto [row, operation] = dropTarget(event->position().toPoint());
    const Qt::DropAction action
        = m_dragDelegate->tableView_validateDrop_proposedRow_proposedDropOperation(
            this, event->mimeData(), row, operation);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TableView::dropEvent(QDropEvent *event)
{
    if (!m_dragDelegate || !carriesDraggedType(event->mimeData())) {
        event->ignore();
        return;
    }
    const auto [row, operation] = dropTarget(event->position().toPoint());
    if (m_dragDelegate->tableView_acceptDrop_row_dropOperation(
            this, event->mimeData(), row, operation)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

bool TableView::simulateDrag(
    const QList<qsizetype> &rows, qsizetype row, TableViewDropOperation operation)
{
    if (!m_dragDelegate)
        return false;
    QMimeData data;
    if (!m_dragDelegate->tableView_writeRowsWithIndexes_toPasteboard(this, rows, &data)
        || !carriesDraggedType(&data)
        || m_dragDelegate->tableView_validateDrop_proposedRow_proposedDropOperation(
               this, &data, row, operation)
            == Qt::IgnoreAction)
        return false;
    return m_dragDelegate->tableView_acceptDrop_row_dropOperation(this, &data, row, operation);
}

void TableView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // The menu's actions act on what it was opened on, however long it stays open.
    rememberClickedRow(index.isValid() ? index.row() : -1);
    if (m_rowMenu && m_clicked.row >= 0)
        m_rowMenu->popup(event->globalPos());
}

} // namespace platform
