#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The user defaults. One domain is one XML property list: the application's domain is
// $XDG_CONFIG_HOME/<main bundle identifier>.plist, the global domain
// $XDG_CONFIG_HOME/.GlobalPreferences.plist ($HOME/.config when XDG_CONFIG_HOME is unset).
//
// Values keep their type exactly through the file: QString, QDateTime (UTC, whole seconds, the
// years 1 to 9999: a date outside them, set or read, is taken as now, and logged),
// unsigned integers (quint64; a negative integer is qint64), double, bool, QByteArray, arrays
// (QVariantList; a QStringList is stored as one) and dictionaries (QVariantMap). setObject
// stores the value as a fresh read of the file would give it back, so that what a reader sees
// does not change with a synchronize. A value of any other type is ignored.
//
// Changes are kept in memory and written by synchronize() (and when the object goes away).
//
// A file that cannot be read whole (malformed, cut short, empty, no dictionary at its top, or
// holding a value that cannot be read) gives what can be read of it: an entry whose value cannot
// be read is left out, the rest kept. A copy of it is kept beside it as <file>.damaged (replacing
// an older copy) as soon as it is read, before anything writes the file again, and the log says
// so; while no copy can be made, the file is not written over.
// Thread-safe.
class Defaults
{
public:
    static Defaults &standard(); // the application's domain; falls back to global() for reads
    static Defaults &global();

    explicit Defaults(const QString &filePath);
    ~Defaults(); // writes pending changes
    Defaults(const Defaults &) = delete;
    Defaults &operator=(const Defaults &) = delete;

    QString filePath() const;

    // Invalid when absent. standard() looks in its own domain first, then in the global one.
    QVariant objectForKey(const QString &key) const;
    bool contains(const QString &key) const;

    // Null when absent or not a string.
    QString stringForKey(const QString &key) const;
    // As NSUserDefaults: a bool; a number other than 0; a string starting with Y, y, T or t, or
    // with a nonzero integer ("YES", "true", "1", "007"). Anything else is false.
    bool boolForKey(const QString &key) const;
    // An integer (a negative one wraps), a nonnegative double truncated, a bool, or a string
    // holding a decimal integer; else 0.
    quint64 unsignedLongLongForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const; // invalid unless a date
    QStringList stringArrayForKey(
        const QString &key) const; // empty unless an array of strings only
    QByteArray dataForKey(const QString &key) const; // empty unless data

    // An invalid value removes the key.
    void setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Writes the domain atomically when it has pending changes; otherwise re-reads the file when
    // another process changed it. False when the write failed (the changes stay pending).
    bool synchronize();

    // For standard(), the global domain overlaid with the application's.
    QVariantMap dictionaryRepresentation() const;

    // Drops standard() and global() (writing their pending changes) so that the next call reads
    // the domains again from the current XDG_CONFIG_HOME.
    static void resetForTesting();

private:
    struct FileStamp
    {
        bool exists = false;
        qint64 size = 0;
        qint64 inode = 0;
        qint64 modifiedNSecs = 0;
        bool operator==(const FileStamp &) const = default;
    };

    FileStamp stampOfFile() const;
    void readFileLocked();
    bool writeFileLocked();
    QString damagedCopyPath() const;
    bool keepDamagedFileLocked();

    const QString m_filePath;
    Defaults *m_fallback = nullptr;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    FileStamp m_stamp; // the file as last read or written
    bool m_dirty = false;
    bool m_damageUnkept = false; // the file read was damaged and no copy of it could be kept
};

} // namespace platform
