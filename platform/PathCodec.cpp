#include "platform/PathCodec.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char16_t EscapeBase = 0xDC00; // + the byte, for bytes 0x80..0xFF
constexpr char16_t EscapeFirst = 0xDC80;
constexpr char16_t EscapeLast = 0xDCFF;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes[i] (the Unicode standard's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
int sequenceLength(const unsigned char *bytes, qsizetype i, qsizetype size, char32_t *code)
{
    const unsigned char lead = bytes[i];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (!isContinuation(bytes[i + k]))
            return 0;
    }
    char32_t value = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k)
        value = (value << 6) | (bytes[i + k] & 0x3F);
    *code = value;
    return length;
}

void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

QString decodePath(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        if (data[i] < 0x80) {
            qsizetype end = i + 1;
            while (end < size && data[end] < 0x80)
                ++end;
            out.append(QLatin1StringView(bytes.data() + i, end - i));
            i = end;
            continue;
        }
        char32_t code = 0;
        const int length = sequenceLength(data, i, size, &code);
        if (length == 0) {
            out.append(QChar(char16_t(EscapeBase + data[i])));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return out;
}

QByteArray encodePath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size() + path.size() / 2);
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = path.at(i).unicode();
        if (unit < 0x80) {
            out.append(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
            && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, path.at(i + 1).unicode()));
            ++i;
        } else if (unit >= EscapeFirst && unit <= EscapeLast) {
            out.append(char(unit - EscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool isSystemPath(const QString &path)
{
    return !path.isEmpty() && !path.contains(QChar(u'\0'));
}

QString comparableName(const QString &path)
{
    // Below U+0300 every text is in form C already: no combining mark, nothing to compose.
    const bool composed
        = std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x0300; });
    if (composed)
        return path;
    // The runs between escapes are normalised on their own, so that an escape is never taken into
    // a composition.
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const bool escape = i < path.size() && path.at(i).unicode() >= EscapeFirst
            && path.at(i).unicode() <= EscapeLast;
        if (i < path.size() && !escape)
            continue;
        out += QStringView(path)
                   .sliced(start, i - start)
                   .toString()
                   .normalized(QString::NormalizationForm_C);
        if (escape)
            out += path.at(i);
        start = i + 1;
    }
    return out;
}

QString displayName(const QString &path)
{
    QString out = path;
    const qsizetype size = out.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = out.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size
            && QChar::isLowSurrogate(out.at(i + 1).unicode())) {
            ++i; // a real character outside the basic plane
        } else if (QChar::isSurrogate(unit)) {
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return out;
}

} // namespace platform
