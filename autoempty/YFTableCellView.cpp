#include "autoempty/YFTableCellView.h"

#include <QStringList>

QString YFTableCellView::displayText() const
{
    QStringList lines;
    if (text)
        lines.append(*text);
    if (origFullPath)
        lines.append(*origFullPath);
    if (mDatelab)
        lines.append(*mDatelab);
    return lines.join(QLatin1Char('\n'));
}
