#include "platform/Localization.h"

#include <optional>

#include <QFile>
#include <QStringDecoder>

#include "platform/Bundle.h"

namespace platform {

namespace {

QString decodeStrings(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(
            bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    QStringDecoder decoder(QStringConverter::Utf8); // drops a UTF-8 byte-order mark
    return decoder.decode(bytes);
}

bool isUnquotedChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
        || c == u'_' || c == u'.';
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

class StringsParser
{
public:
    explicit StringsParser(const QString &text)
        : m_text(text)
    { }

    QHash<QString, QString> parse()
    {
        QHash<QString, QString> table;
        while (skipSpaceAndComments() && !atEnd()) {
            const std::optional<QString> key = readToken();
            if (!key || !skipSpaceAndComments() || atEnd())
                break;
            if (peek() == u';') {
                ++m_pos;
                table.insert(*key, *key);
                continue;
            }
            if (peek() != u'=')
                break;
            ++m_pos;
            if (!skipSpaceAndComments() || atEnd())
                break;
            const std::optional<QString> value = readToken();
            if (!value || !skipSpaceAndComments() || atEnd() || peek() != u';')
                break;
            ++m_pos;
            table.insert(*key, *value);
        }
        return table;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }

    // False on an unterminated block comment.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            if (peek().isSpace()) {
                ++m_pos;
            } else if (peek() == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n')
                    ++m_pos;
            } else if (peek() == u'/' && peek(1) == u'*') {
                const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                if (end < 0)
                    return false;
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<QString> readToken()
    {
        if (peek() == u'"')
            return readQuoted();
        const qsizetype start = m_pos;
        while (!atEnd() && isUnquotedChar(peek()))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return m_text.mid(start, m_pos - start);
    }

    std::optional<QString> readQuoted()
    {
        ++m_pos; // the opening quote
        QString result;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"')
                return result;
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            if (atEnd())
                break;
            const QChar escaped = m_text.at(m_pos++);
            switch (escaped.unicode()) {
            case 'n':
                result.append(u'\n');
                break;
            case 't':
                result.append(u'\t');
                break;
            case 'r':
                result.append(u'\r');
                break;
            case 'a':
                result.append(u'\a');
                break;
            case 'b':
                result.append(u'\b');
                break;
            case 'f':
                result.append(u'\f');
                break;
            case 'v':
                result.append(u'\v');
                break;
            case 'U':
            case 'u': {
                // Four hex digits make one UTF-16 unit; a surrogate pair is written as two.
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(peek());
                    if (digit < 0)
                        return std::nullopt;
                    unit = char16_t(unit * 16 + digit);
                    ++m_pos;
                }
                result.append(QChar(unit));
                break;
            }
            default:
                result.append(escaped); // \" \\ \' and any other character stand for themselves
                break;
            }
        }
        return std::nullopt; // unterminated
    }

    const QString m_text;
    qsizetype m_pos = 0;
};

QHash<QString, QString> loadMainTable()
{
    const QString path
        = Bundle::main().pathForResource(QStringLiteral("Localizable"), QStringLiteral("strings"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return parseStringsFile(file.readAll());
}

} // namespace

QHash<QString, QString> parseStringsFile(const QByteArray &bytes)
{
    return StringsParser(decodeStrings(bytes)).parse();
}

QString localizedString(const QString &key)
{
    static const QHash<QString, QString> table = loadMainTable();
    return table.value(key, key);
}

} // namespace platform
