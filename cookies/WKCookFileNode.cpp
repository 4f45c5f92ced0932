#include "cookies/WKCookFileNode.h"

void WKCookFields::setText(Text text, QByteArrayView utf8)
{
    if (hasText(text)) {
        if (utf8.data() >= m_texts.constData() && utf8.data() < m_texts.constEnd()) {
            setText(text, QByteArrayView(utf8.toByteArray()));
            return;
        }
        // Replacing a text: the block is made again from the others and the new one.
        WKCookFields fresh;
        for (int other = 0; other < TextCount; ++other) {
            if (other != text && hasText(Text(other)))
                fresh.setText(
                    Text(other), QByteArrayView(m_texts).sliced(m_start[other], m_length[other]));
        }
        m_texts = std::move(fresh.m_texts);
        m_start = fresh.m_start;
        m_length = fresh.m_length;
    }
    m_start[text] = qint32(m_texts.size());
    m_length[text] = qint32(utf8.size());
    m_texts.append(utf8);
}

void WKCookFields::setText(Text text, const std::optional<QString> &value)
{
    if (value) {
        setText(text, QByteArrayView(value->toUtf8()));
        return;
    }
    if (hasText(text)) {
        setText(text, QByteArrayView());
        m_length[text] = -1;
    }
}

std::optional<QString> WKCookFields::text(Text text) const
{
    if (!hasText(text))
        return std::nullopt;
    return QString::fromUtf8(m_texts.constData() + m_start[text], m_length[text]);
}

std::optional<QString> WKCookFields::textPrefix(Text text, qsizetype characters, bool *cut) const
{
    *cut = false;
    if (!hasText(text))
        return std::nullopt;
    const char *bytes = m_texts.constData() + m_start[text];
    const qsizetype length = m_length[text];
    // A character starts at every byte that is not a continuation byte.
    qsizetype end = 0;
    for (qsizetype started = 0; end < length; ++end) {
        if ((static_cast<unsigned char>(bytes[end]) & 0xC0) != 0x80 && started++ == characters) {
            *cut = true;
            break;
        }
    }
    return QString::fromUtf8(bytes, end);
}

WKCookFileNode::WKCookFileNode(WKCookFields fields)
    : m_fields(std::move(fields))
{ }

std::optional<QString> WKCookFileNode::text(WKCookFields::Text field) const
{
    std::lock_guard lock(m_lock);
    return m_fields.text(field);
}

std::optional<QString> WKCookFileNode::textPrefix(
    WKCookFields::Text field, qsizetype characters, bool *cut) const
{
    std::lock_guard lock(m_lock);
    return m_fields.textPrefix(field, characters, cut);
}

void WKCookFileNode::setText(WKCookFields::Text field, const std::optional<QString> &value)
{
    std::lock_guard lock(m_lock);
    m_fields.setText(field, value);
}

#define WK_ACCESSORS(Type, Argument, getter, setter, member)                                       \
    Type WKCookFileNode::getter() const                                                            \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return member;                                                                             \
    }                                                                                              \
    void WKCookFileNode::setter(Argument value)                                                    \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        member = value;                                                                            \
    }

WK_ACCESSORS(quint64, quint64, cookieStartOffSet, setCookieStartOffSet, m_fields.cookieStartOffSet)
WK_ACCESSORS(qint32, qint32, cookieLength, setCookieLength, m_fields.cookieLength)
WK_ACCESSORS(QString, const QString &, secureValue, setSecureValue, m_fields.secureValue)
WK_ACCESSORS(std::optional<QByteArray>, const std::optional<QByteArray> &, dataValue, setDataValue,
    m_dataValue)
WK_ACCESSORS(bool, bool, hasExpired, setHasExpired, m_fields.hasExpired)
