// libFuzzer target: any bytes as the body of the update check's version list, read as a property
// list in any encoding the platform reads. Neither the reader nor taking the two keys out of the
// dictionary may crash or read outside the bytes.
#include <QByteArray>
#include <QVariantMap>

#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant list = platform::parsePropertyList(body);
    if (list.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = list.toMap();
        const QString latest = map.value(QStringLiteral("lastestVersion")).toString();
        QString whatsNew = map.value(QStringLiteral("WhatsNew")).toString();
        whatsNew.replace(QLatin1Char('*'), QChar(0x0D));
        if (latest.size() > body.size() || whatsNew.size() > body.size())
            __builtin_trap(); // a text cannot be longer than the bytes it came from
    }
    return 0;
}
