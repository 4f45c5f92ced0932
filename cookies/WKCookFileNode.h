#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class WKCookFileNode;
using WKCookFileNodeList = std::vector<std::shared_ptr<WKCookFileNode>>;

// The fields of one cookie, as a reader gathers them before the record is made. The texts are
// kept as UTF-8, one after another in one block, so that a store of many cookies costs few
// allocations; each is absent until it is set. An absent text is not the same as an empty one:
// the export writes an absent field as "(null)".
struct WKCookFields
{
    enum Text { FileURL, FileName, FilePath, FileValue, FileHost, ExpiredDate, TextCount };

    void setText(Text text, QByteArrayView utf8);
    void setText(Text text, const std::optional<QString> &value);
    std::optional<QString> text(Text text) const;
    // The first `characters` characters (code points) of a text; *cut tells whether it has more.
    std::optional<QString> textPrefix(Text text, qsizetype characters, bool *cut) const;
    bool hasText(Text text) const { return m_length[text] >= 0; }
    void reserveTexts(qsizetype bytes) { m_texts.reserve(bytes); }
    // Gives back what the block holds beyond its texts.
    void squeezeTexts() { m_texts.squeeze(); }

    QString secureValue = QStringLiteral("NO"); // "YES" when the source marks the cookie secure
    quint64 cookieStartOffSet = 0; // binary cookie files: where the record starts
    qint32 cookieLength = 1; // binary cookie files: the record's size in bytes
    bool hasExpired = false; // Chrome: the row's has_expires is 1

private:
    QByteArray m_texts;
    std::array<qint32, TextCount> m_start {};
    std::array<qint32, TextCount> m_length { -1, -1, -1, -1, -1, -1 };
};

// One cookie: fileName, filePath, fileValue (for a Chrome database the description of the
// encrypted value's bytes), fileHost, secureValue, the binary file's cookieStartOffSet and
// cookieLength, a database's expiredDate text and Chrome's hasExpired. fileURL and dataValue are
// never given a value. A reader builds the record on its worker thread and from then on it is
// only read; each accessor still reads or writes its field whole under the record's lock.
class WKCookFileNode
{
public:
    WKCookFileNode() = default; // init: every field as a new record has it
    explicit WKCookFileNode(WKCookFields fields);

    std::optional<QString> fileURL() const { return text(WKCookFields::FileURL); }
    void setFileURL(const std::optional<QString> &value) { setText(WKCookFields::FileURL, value); }
    std::optional<QString> fileName() const { return text(WKCookFields::FileName); }
    void setFileName(const std::optional<QString> &value)
    {
        setText(WKCookFields::FileName, value);
    }
    std::optional<QString> filePath() const { return text(WKCookFields::FilePath); }
    void setFilePath(const std::optional<QString> &value)
    {
        setText(WKCookFields::FilePath, value);
    }
    std::optional<QString> fileValue() const { return text(WKCookFields::FileValue); }
    void setFileValue(const std::optional<QString> &value)
    {
        setText(WKCookFields::FileValue, value);
    }
    quint64 cookieStartOffSet() const;
    void setCookieStartOffSet(quint64 value);
    qint32 cookieLength() const;
    void setCookieLength(qint32 value);
    QString secureValue() const;
    void setSecureValue(const QString &value);
    std::optional<QString> fileHost() const { return text(WKCookFields::FileHost); }
    void setFileHost(const std::optional<QString> &value)
    {
        setText(WKCookFields::FileHost, value);
    }
    std::optional<QByteArray> dataValue() const;
    void setDataValue(const std::optional<QByteArray> &value);
    std::optional<QString> expiredDate() const { return text(WKCookFields::ExpiredDate); }
    void setExpiredDate(const std::optional<QString> &value)
    {
        setText(WKCookFields::ExpiredDate, value);
    }
    bool hasExpired() const;
    void setHasExpired(bool value);

    // The first `characters` characters of a text field, decoded alone however long the text;
    // *cut tells whether the text has more.
    std::optional<QString> textPrefix(
        WKCookFields::Text field, qsizetype characters, bool *cut) const;

private:
    std::optional<QString> text(WKCookFields::Text field) const;
    void setText(WKCookFields::Text field, const std::optional<QString> &value);

    mutable std::mutex m_lock;
    WKCookFields m_fields;
    std::optional<QByteArray> m_dataValue;
};
