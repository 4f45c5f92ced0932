#include "desktop/DesktopSearch.h"

JXFileNodeList filterRecordsByName(const JXFileNodeList &records, const QString &text)
{
    JXFileNodeList kept;
    for (const auto &record : records) {
        if (record->fileName().contains(text, Qt::CaseInsensitive))
            kept.push_back(record);
    }
    return kept;
}
