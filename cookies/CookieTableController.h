#pragma once

#include <QObject>

#include <memory>

#include "cookies/CookieStore.h"
#include "cookies/WKCookFileNode.h"
#include "platform/TableView.h"

// The array controller of the cookie table (the interface file's `dataController`): its content
// is a list of its own, row i showing element i; columns are named by the record field they show.
// With the content it keeps the store the records came from, which clearing acts on.
class CookieTableController : public QObject, public platform::TableViewDataSource
{
    Q_OBJECT
public:
    enum Column { Host, Name, Path, Value, Secure, Expiry, ColumnCount };
    // The column identifier of each Column: the record field it shows.
    static QString identifier(Column column);
    static std::optional<Column> columnNamed(const QString &identifier);

    explicit CookieTableController(QObject *parent = nullptr);

    const WKCookFileNodeList &content() const { return m_content; }
    // "Set the content to nothing": no record and no store.
    void setContent(std::nullptr_t)
    {
        m_content.clear();
        m_store.reset();
    }
    void addObjects(const WKCookFileNodeList &records);
    // The store whose records the content holds; none before a read is shown and after clearing.
    const std::optional<CookieStore> &contentStore() const { return m_store; }
    void setContentStore(const std::optional<CookieStore> &store) { m_store = store; }
    std::shared_ptr<WKCookFileNode> objectAt(qsizetype row) const;
    qsizetype count() const { return qsizetype(m_content.size()); }

    // The text a cell shows: the field's text, empty when it is absent. Of a text longer than
    // ShownTextLimit characters the first ShownTextLimit are shown, with an ellipsis: laying out
    // a whole value of megabytes would hold up the window (the export writes it whole).
    static constexpr qsizetype ShownTextLimit = 4096;
    static QString cellText(const WKCookFileNode &record, Column column);

    qsizetype numberOfRowsInTableView(platform::TableView *tableView) override;
    std::shared_ptr<platform::TableCellView> tableView_viewForTableColumn_row(
        platform::TableView *tableView, const QString &column, qsizetype row) override;
    // The record a row shows.
    QVariant tableView_itemForRow(platform::TableView *tableView, qsizetype row) override;

private:
    WKCookFileNodeList m_content;
    std::optional<CookieStore> m_store;
};
