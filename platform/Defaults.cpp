#include "platform/Defaults.h"

#include <iterator>
#include <limits>
#include <memory>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace platform {

namespace {

QString configFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString standardDomainName()
{
    QString name = Bundle::main().bundleIdentifier();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("com.Quarnix.Dovrel") : name;
}

// The settings keep dates of the years 1 to 9999, as the property list writes them.
bool isKeptDate(const QDateTime &date)
{
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

// The value as the property-list file gives it back; invalid for a type the file cannot hold. A
// date outside the years the file keeps becomes now, the log says so, and *replaced is set.
QVariant storedForm(const QVariant &value, const QString &key, bool *replaced = nullptr)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: {
        const qint64 signedValue = value.toLongLong();
        return signedValue < 0 ? QVariant::fromValue(signedValue)
                               : QVariant::fromValue(quint64(signedValue));
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QVariant::fromValue(quint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QDateTime: {
        QDateTime date = value.toDateTime();
        if (!date.isValid())
            return {};
        if (!isKeptDate(date)) {
            log(QStringLiteral("The date %1 under %2 cannot be kept in the settings: now is kept "
                               "instead")
                    .arg(date.toUTC().toString(Qt::ISODate), key));
            date = currentDate();
            if (replaced)
                *replaced = true;
        }
        // Whole seconds, the earlier second for a time before 1970 as well.
        const qint64 msecs = date.toMSecsSinceEpoch();
        return QDateTime::fromMSecsSinceEpoch(msecs - ((msecs % 1000) + 1000) % 1000, Qt::UTC);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList()) {
            const QVariant stored = storedForm(item, key, replaced);
            if (stored.isValid())
                list.append(stored);
        }
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            const QVariant stored = storedForm(it.value(), key, replaced);
            if (stored.isValid())
                map.insert(it.key(), stored);
        }
        return map;
    }
    default:
        return {};
    }
}

// NSString's boolValue: leading white space, then Y, y, T or t, or an optional sign, zeros and a
// digit 1 to 9.
bool stringBoolValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i == text.size())
        return false;
    const QChar first = text.at(i);
    if (first == u'Y' || first == u'y' || first == u'T' || first == u't')
        return true;
    if (first == u'+' || first == u'-')
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    return i < text.size() && text.at(i) >= u'1' && text.at(i) <= u'9';
}

struct SharedDomains
{
    QMutex mutex;
    std::unique_ptr<Defaults> global;
    std::unique_ptr<Defaults> standard;
};

SharedDomains &sharedDomains()
{
    static SharedDomains domains;
    return domains;
}

} // namespace

Defaults &Defaults::global()
{
    SharedDomains &domains = sharedDomains();
    QMutexLocker lock(&domains.mutex);
    if (!domains.global)
        domains.global = std::make_unique<Defaults>(
            configFolder() + QStringLiteral("/.GlobalPreferences.plist"));
    return *domains.global;
}

Defaults &Defaults::standard()
{
    Defaults &fallback = global();
    SharedDomains &domains = sharedDomains();
    QMutexLocker lock(&domains.mutex);
    if (!domains.standard) {
        domains.standard = std::make_unique<Defaults>(
            configFolder() + QLatin1Char('/') + standardDomainName() + QStringLiteral(".plist"));
        domains.standard->m_fallback = &fallback;
    }
    return *domains.standard;
}

void Defaults::resetForTesting()
{
    SharedDomains &domains = sharedDomains();
    QMutexLocker lock(&domains.mutex);
    domains.standard.reset();
    domains.global.reset();
}

Defaults::Defaults(const QString &filePath)
    : m_filePath(filePath)
{
    QMutexLocker lock(&m_mutex);
    readFileLocked();
}

Defaults::~Defaults()
{
    QMutexLocker lock(&m_mutex);
    if (m_dirty)
        writeFileLocked();
}

QString Defaults::filePath() const
{
    return m_filePath;
}

Defaults::FileStamp Defaults::stampOfFile() const
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(m_filePath).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(info.st_size);
    stamp.inode = qint64(info.st_ino);
    stamp.modifiedNSecs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

void Defaults::readFileLocked()
{
    m_stamp = stampOfFile();
    m_values.clear();
    m_damageUnkept = false;
    if (!m_stamp.exists || !QFileInfo(m_filePath).isFile())
        return;
    QFile file(m_filePath);
    bool whole = false;
    if (file.open(QIODevice::ReadOnly))
        m_values = parsePropertyListDictionary(file.readAll(), &whole);
    // What is read is held as setObject would store it: a date the settings cannot keep is now,
    // and is written so at the next synchronize.
    for (auto it = m_values.begin(); it != m_values.end();) {
        it.value() = storedForm(it.value(), it.key(), &m_dirty);
        it = it.value().isValid() ? std::next(it) : m_values.erase(it);
    }
    if (whole)
        return;
    const QString copy = damagedCopyPath();
    m_damageUnkept = !keepDamagedFileLocked();
    if (m_damageUnkept)
        log(QStringLiteral("The settings file %1 cannot be read whole, and no copy of it can be "
                           "kept: it is not written over")
                .arg(m_filePath));
    else
        log(QStringLiteral("The settings file %1 cannot be read whole: a copy is kept as %2")
                .arg(m_filePath, copy));
}

QString Defaults::damagedCopyPath() const
{
    return m_filePath + QStringLiteral(".damaged");
}

bool Defaults::keepDamagedFileLocked()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QSaveFile copy(damagedCopyPath());
    return copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit();
}

bool Defaults::writeFileLocked()
{
    // A damaged file that could not be kept is not replaced while it is still the one read.
    if (m_damageUnkept && stampOfFile() == m_stamp && !keepDamagedFileLocked())
        return false;
    m_damageUnkept = false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    if (!writePropertyListFile(m_filePath, m_values))
        return false;
    m_stamp = stampOfFile();
    m_dirty = false;
    return true;
}

QVariant Defaults::objectForKey(const QString &key) const
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        if (it != m_values.cend())
            return it.value();
    }
    return m_fallback ? m_fallback->objectForKey(key) : QVariant();
}

bool Defaults::contains(const QString &key) const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_values.contains(key))
            return true;
    }
    return m_fallback && m_fallback->contains(key);
}

QString Defaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

bool Defaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return value.toULongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString:
        return stringBoolValue(value.toString());
    default:
        return false;
    }
}

quint64 Defaults::unsignedLongLongForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::LongLong:
        return quint64(value.toLongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!(number > 0))
            return 0;
        return number >= 18446744073709551615.0 ? std::numeric_limits<quint64>::max()
                                                : quint64(number);
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const quint64 number = text.toULongLong(&ok);
        if (ok)
            return number;
        const qint64 signedNumber = text.toLongLong(&ok);
        return ok ? quint64(signedNumber) : 0;
    }
    default:
        return 0;
    }
}

QDateTime Defaults::dateForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.userType() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

QStringList Defaults::stringArrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.userType() != QMetaType::QVariantList)
        return {};
    QStringList strings;
    for (const QVariant &item : value.toList()) {
        if (item.userType() != QMetaType::QString)
            return {};
        strings.append(item.toString());
    }
    return strings;
}

QByteArray Defaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.userType() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void Defaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    const QVariant stored = storedForm(value, key);
    if (!stored.isValid())
        return;
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    // Compare types too: 1 and true are equal QVariants but different values here.
    if (it != m_values.cend() && it.value().userType() == stored.userType() && it.value() == stored)
        return;
    m_values.insert(key, stored);
    m_dirty = true;
}

void Defaults::removeObjectForKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_values.remove(key) > 0)
        m_dirty = true;
}

bool Defaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    if (m_dirty)
        return writeFileLocked();
    if (!(stampOfFile() == m_stamp))
        readFileLocked();
    return true;
}

QVariantMap Defaults::dictionaryRepresentation() const
{
    QVariantMap result = m_fallback ? m_fallback->dictionaryRepresentation() : QVariantMap();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

} // namespace platform
