#include "desktop/DesktopSearch.h"

#include <QStringMatcher>

JXFileNodeList filterRecordsByName(const JXFileNodeList &records, const QString &text)
{
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    JXFileNodeList kept;
    for (const auto &record : records) {
        if (matcher.indexIn(record->fileName()) >= 0)
            kept.push_back(record);
    }
    return kept;
}
