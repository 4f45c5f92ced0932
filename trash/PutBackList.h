#pragma once

#include <vector>

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

// The put-back records of the home Trash's .DS_Store, and where each item of the Trash came from.
//
// One entry per ptbL record whose value is a ustr, in file order: "/", the record's folder without
// its trailing "/", "/", and the record's file name (the item's name in the Trash). A folder that
// already begins with "/" gets no second one; an empty folder gives "/" + name. The ptbN record
// (the name before trashing) is not needed: the Finder puts an item back under its Trash name.
//
// Immutable once built, so any number of threads may look up in it at once.
class PutBackList
{
public:
    PutBackList() = default;

    // An empty list for a malformed or foreign file.
    static PutBackList fromRecordFile(QByteArrayView bytes);
    // Reads the file at `path`; a missing or unreadable file, or one larger than any real record
    // file (MaxFileSize), gives an empty list.
    static PutBackList fromRecordFilePath(const QString &path);

    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // The entries in file order, made on each call: the list keeps them in one block of text.
    QStringList entries() const;
    qsizetype size() const { return qsizetype(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }

    // systemRoot + the first entry (in file order) whose name equals `name` exactly (no case
    // folding, no normalisation), or "--" when `name` is empty or no record names it. `systemRoot`
    // is put in front as given (platform::systemRoot() has no trailing "/").
    QString locationFor(const QString &name, const QString &systemRoot) const;

private:
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    QStringView entryAt(qsizetype index) const;

    // All entries back to back; never changed once built, so that the spans and the hash's keys
    // (views of the names at the ends of the entries) stay valid. Copies share the same text.
    QString m_text;
    std::vector<Span> m_spans;
    QHash<QStringView, qsizetype> m_firstEntryForName;
};
