#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class WKCookFileNode;
using WKCookFileNodeList = std::vector<std::shared_ptr<WKCookFileNode>>;

// The fields a reader gathers for one cookie, before the record is made from them. A text that is
// absent (nullopt) is not the same as an empty one: the export writes an absent field as "(null)".
struct WKCookFields
{
    std::optional<QString> fileName; // the cookie's name
    std::optional<QString> filePath; // the cookie's path
    std::optional<QString> fileValue; // its value, or the description of Chrome's encrypted bytes
    std::optional<QString> fileHost; // the host or domain it belongs to
    QString secureValue = QStringLiteral("NO"); // "YES" when the source marks it secure
    quint64 cookieStartOffSet = 0; // binary cookie files: where the record starts
    qint32 cookieLength = 1; // binary cookie files: the record's size in bytes
    std::optional<QString> expiredDate; // databases: the expiry as local date text
    bool hasExpired = false; // Chrome: the row's has_expires is 1
};

// One cookie. A reader builds it on its worker thread and from then on it is only read; each
// accessor still reads or writes its field whole under the record's lock.
class WKCookFileNode
{
public:
    WKCookFileNode() = default; // init: every field as a new record has it
    explicit WKCookFileNode(WKCookFields fields);

    std::optional<QString> fileURL() const;
    void setFileURL(const std::optional<QString> &value);
    std::optional<QString> fileName() const;
    void setFileName(const std::optional<QString> &value);
    std::optional<QString> filePath() const;
    void setFilePath(const std::optional<QString> &value);
    std::optional<QString> fileValue() const;
    void setFileValue(const std::optional<QString> &value);
    quint64 cookieStartOffSet() const;
    void setCookieStartOffSet(quint64 value);
    qint32 cookieLength() const;
    void setCookieLength(qint32 value);
    QString secureValue() const;
    void setSecureValue(const QString &value);
    std::optional<QString> fileHost() const;
    void setFileHost(const std::optional<QString> &value);
    std::optional<QByteArray> dataValue() const;
    void setDataValue(const std::optional<QByteArray> &value);
    std::optional<QString> expiredDate() const;
    void setExpiredDate(const std::optional<QString> &value);
    bool hasExpired() const;
    void setHasExpired(bool value);

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_fileURL; // never given a value
    WKCookFields m_fields;
    std::optional<QByteArray> m_dataValue; // never given a value
};
