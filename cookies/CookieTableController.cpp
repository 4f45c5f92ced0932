#include "cookies/CookieTableController.h"

namespace {
const char *const Identifiers[]
    = { "fileHost", "fileName", "filePath", "fileValue", "secureValue", "expiredDate" };
static_assert(std::size(Identifiers) == CookieTableController::ColumnCount);
} // namespace

QString CookieTableController::identifier(Column column)
{
    return QString::fromLatin1(Identifiers[column]);
}

std::optional<CookieTableController::Column> CookieTableController::columnNamed(
    const QString &identifier)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (identifier == QLatin1String(Identifiers[column]))
            return Column(column);
    }
    return std::nullopt;
}

CookieTableController::CookieTableController(QObject *parent)
    : QObject(parent)
{ }

void CookieTableController::addObjects(const WKCookFileNodeList &records)
{
    m_content.insert(m_content.end(), records.begin(), records.end());
}

std::shared_ptr<WKCookFileNode> CookieTableController::objectAt(qsizetype row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return m_content[size_t(row)];
}

QString CookieTableController::cellText(const WKCookFileNode &record, Column column)
{
    std::optional<QString> text;
    switch (column) {
    case Host:
        text = record.fileHost();
        break;
    case Name:
        text = record.fileName();
        break;
    case Path:
        text = record.filePath();
        break;
    case Value:
        text = record.fileValue();
        break;
    case Secure:
        text = record.secureValue();
        break;
    case Expiry:
        text = record.expiredDate();
        break;
    case ColumnCount:
        break;
    }
    return text.value_or(QString());
}

qsizetype CookieTableController::numberOfRowsInTableView(platform::TableView *tableView)
{
    Q_UNUSED(tableView);
    return count();
}

std::shared_ptr<platform::TableCellView> CookieTableController::tableView_viewForTableColumn_row(
    platform::TableView *tableView, const QString &column, qsizetype row)
{
    const std::shared_ptr<WKCookFileNode> record = objectAt(row);
    const std::optional<Column> shown = columnNamed(column);
    if (!record || !shown)
        return nullptr;
    auto cell = tableView ? tableView->makeViewWithIdentifier(column, this)
                          : std::make_shared<platform::TableCellView>();
    cell->text = cellText(*record, *shown);
    return cell;
}

QVariant CookieTableController::tableView_itemForRow(platform::TableView *tableView, qsizetype row)
{
    Q_UNUSED(tableView);
    const std::shared_ptr<WKCookFileNode> record = objectAt(row);
    return record ? QVariant::fromValue(record) : QVariant();
}
