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
    const auto shown
        = [](QString text, bool cut) { return cut ? text.append(QChar(0x2026)) : text; };
    WKCookFields::Text field;
    switch (column) {
    case Host:
        field = WKCookFields::FileHost;
        break;
    case Name:
        field = WKCookFields::FileName;
        break;
    case Path:
        field = WKCookFields::FilePath;
        break;
    case Value:
        field = WKCookFields::FileValue;
        break;
    case Expiry:
        field = WKCookFields::ExpiredDate;
        break;
    case Secure: {
        QString text = record.secureValue();
        qsizetype end = 0;
        for (qsizetype characters = 0; end < text.size() && characters < ShownTextLimit;
             ++characters)
            end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const bool cut = end < text.size();
        text.truncate(end);
        return shown(text, cut);
    }
    default:
        return QString();
    }
    bool cut = false;
    const QString text = record.textPrefix(field, ShownTextLimit, &cut).value_or(QString());
    return shown(text, cut);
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
