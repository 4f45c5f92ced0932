#include "cookies/CookieText.h"

#include <cstring>

namespace {

// Decodes one character at bytes[i]; returns its length, or 0 when the bytes there are not a
// valid UTF-8 sequence (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
size_t decodeOne(const unsigned char *bytes, size_t length, size_t i, char32_t *out)
{
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
        *out = lead;
        return 1;
    }
    size_t need = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        need = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length - i <= need)
        return 0;
    for (size_t k = 1; k <= need; ++k) {
        const unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *out = value;
    return need + 1;
}

} // namespace

bool isValidUtf8(const unsigned char *bytes, size_t length)
{
    size_t i = 0;
    while (i < length) {
        // Runs of ASCII, eight bytes at a time: most cookie texts are nothing else.
        while (i + 8 <= length) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= length)
            break;
        char32_t character;
        const size_t used = decodeOne(bytes, length, i, &character);
        if (used == 0)
            return false;
        i += used;
    }
    return true;
}

QByteArrayView cookieTextBytes(const char *bytes, size_t length)
{
    if (!bytes || length == 0)
        return QByteArrayView("", 0);
    if (const void *zero = std::memchr(bytes, 0, length))
        length = size_t(static_cast<const char *>(zero) - bytes);
    return validUtf8OrEmpty(bytes, length);
}

QByteArrayView validUtf8OrEmpty(const char *bytes, size_t length)
{
    if (!bytes || !isValidUtf8(reinterpret_cast<const unsigned char *>(bytes), length))
        return QByteArrayView("", 0);
    return QByteArrayView(bytes, qsizetype(length));
}

QString cookieText(const char *bytes, size_t length)
{
    const QByteArrayView text = cookieTextBytes(bytes, length);
    if (text.isEmpty())
        return QString(QLatin1String(""));
    return QString::fromUtf8(text);
}

qint32 utf8ToUtf32Units(const char *text, quint32 *units, qint32 count)
{
    if (!units || count <= 0)
        return 0;
    std::memset(units, 0, sizeof(quint32) * size_t(count));
    if (!text)
        return 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const size_t length = std::strlen(text);
    if (!isValidUtf8(bytes, length))
        return 0;
    qint32 written = 0;
    size_t i = 0;
    while (i < length && written < count - 1) {
        char32_t character = 0;
        i += decodeOne(bytes, length, i, &character);
        units[written++] = quint32(character);
    }
    units[written] = 0;
    return written;
}

quint32 numberFromHexText(const char *hex, qint32 length)
{
    if (!hex || length <= 0 || std::strlen(hex) < size_t(length))
        return 0;
    quint32 value = 0;
    for (qint32 i = 0; i < length; ++i) {
        const char c = hex[i];
        quint32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = quint32(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = quint32(c - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}

void appendHexGroupsReversed(const char *hex, qint32 length, QByteArray &target)
{
    if (!hex || length <= 0)
        return;
    const qint32 start = length % 2;
    for (qint32 group = length - 2; group >= start; group -= 2)
        target.append(hex + group, 2);
}

quint64 bigEndianNumber(const unsigned char *bytes, qint32 start, qint32 count)
{
    if (!bytes || count < 1 || start < 0)
        return 0;
    quint64 value = 0;
    for (qint32 i = 0; i < count; ++i)
        value = (value << 8) | bytes[start + i];
    return value;
}
