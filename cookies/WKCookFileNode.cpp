#include "cookies/WKCookFileNode.h"

WKCookFileNode::WKCookFileNode(WKCookFields fields)
    : m_fields(std::move(fields))
{ }

#define WK_ACCESSORS(Type, getter, setter, member)                                                 \
    Type WKCookFileNode::getter() const                                                            \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return member;                                                                             \
    }                                                                                              \
    void WKCookFileNode::setter(const Type &value)                                                 \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        member = value;                                                                            \
    }

#define WK_VALUE_ACCESSORS(Type, getter, setter, member)                                           \
    Type WKCookFileNode::getter() const                                                            \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return member;                                                                             \
    }                                                                                              \
    void WKCookFileNode::setter(Type value)                                                        \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        member = value;                                                                            \
    }

WK_ACCESSORS(std::optional<QString>, fileURL, setFileURL, m_fileURL)
WK_ACCESSORS(std::optional<QString>, fileName, setFileName, m_fields.fileName)
WK_ACCESSORS(std::optional<QString>, filePath, setFilePath, m_fields.filePath)
WK_ACCESSORS(std::optional<QString>, fileValue, setFileValue, m_fields.fileValue)
WK_VALUE_ACCESSORS(quint64, cookieStartOffSet, setCookieStartOffSet, m_fields.cookieStartOffSet)
WK_VALUE_ACCESSORS(qint32, cookieLength, setCookieLength, m_fields.cookieLength)
WK_ACCESSORS(QString, secureValue, setSecureValue, m_fields.secureValue)
WK_ACCESSORS(std::optional<QString>, fileHost, setFileHost, m_fields.fileHost)
WK_ACCESSORS(std::optional<QByteArray>, dataValue, setDataValue, m_dataValue)
WK_ACCESSORS(std::optional<QString>, expiredDate, setExpiredDate, m_fields.expiredDate)
WK_VALUE_ACCESSORS(bool, hasExpired, setHasExpired, m_fields.hasExpired)
