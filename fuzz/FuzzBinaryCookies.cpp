// libFuzzer target: any bytes as a Safari binary cookie file. The reader must neither crash nor
// read outside the bytes, and every record it keeps must lie inside them.
#include <QByteArrayView>

#include "cookies/BinaryCookieReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CookieMemoryBytes bytes(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const BinaryCookieRead read = readBinaryCookies(bytes);
    for (const auto &record : read.records) {
        const quint64 end = record->cookieStartOffSet() + quint32(record->cookieLength());
        if (end > size || !record->fileHost() || !record->fileName() || !record->filePath()
            || !record->fileValue())
            __builtin_trap();
    }
    return 0;
}
