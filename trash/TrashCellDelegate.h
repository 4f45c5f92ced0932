#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace platform {
class TableView;
}

// Draws the trash table's cells: the selection, the icon at the table's icon size and the text on
// one line, elided as the table elides (in the middle) when it does not fit. Texts are laid out
// once and kept (sizes, permissions, dates and "--" repeat from row to row), where the style's own
// drawing lays each text out three times a paint and asks the model for a dozen roles: a Trash of a
// hundred thousand rows scrolls at the speed of its names, not of its styling.
class TrashCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Puts a TrashCellDelegate on the table, once.
    static void install(platform::TableView *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    const QStaticText &laidOut(const QString &text, const QFont &font) const;

    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font; // the font m_texts were laid out in
};
