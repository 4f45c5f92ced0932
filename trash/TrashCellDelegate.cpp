#include "trash/TrashCellDelegate.h"

#include <QPainter>
#include <QPixmap>

#include "platform/TableView.h"

namespace {
constexpr int Margin = 4; // points left of the icon, between icon and text, right of the text
constexpr qsizetype MaxTexts = 20000; // past it the kept texts start afresh
} // namespace

const QStaticText &TrashCellDelegate::laidOut(const QString &text, const QFont &font) const
{
    if (font != m_font || m_texts.size() >= MaxTexts) {
        m_texts.clear();
        m_font = font;
    }
    auto found = m_texts.find(text);
    if (found == m_texts.end()) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        found = m_texts.insert(text, laid);
    }
    return *found;
}

void TrashCellDelegate::install(platform::TableView *table)
{
    if (table && !qobject_cast<TrashCellDelegate *>(table->itemDelegate()))
        table->setItemDelegate(new TrashCellDelegate(table));
}

void TrashCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                                ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    QRect area = option.rect.adjusted(Margin, 0, -Margin, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.isValid()) {
        const QPixmap icon = decoration.value<QPixmap>();
        const QSize box = option.decorationSize;
        const QSize size = icon.deviceIndependentSize().toSize().boundedTo(box);
        const QRect target(area.left() + (box.width() - size.width()) / 2,
            area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
        painter->drawPixmap(target, icon);
        area.setLeft(area.left() + box.width() + Margin);
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || area.width() <= 0)
        return;
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QStaticText *laid = &laidOut(text, option.font);
    if (laid->size().width() > area.width()) {
        laid = &laidOut(
            option.fontMetrics.elidedText(text, option.textElideMode, area.width()), option.font);
    }
    const qreal top = area.top() + (area.height() - laid->size().height()) / 2;
    painter->drawStaticText(QPointF(area.left(), top), *laid);
}
