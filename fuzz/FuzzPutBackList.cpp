// libFuzzer target: any bytes as a home Trash's .DS_Store. The reader must neither crash nor read
// outside the bytes, and looking up what it lists must be safe too.
#include <QByteArray>
#include <QString>

#include "trash/PutBackList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PutBackList list = PutBackList::fromRecordFile(bytes);
    for (const QString &entry : list.entries()) {
        const QString location = list.locationFor(entry.section(QLatin1Char('/'), -1), QString());
        if (location.isEmpty())
            __builtin_trap(); // a lookup always answers a location or "--"
    }
    return 0;
}
