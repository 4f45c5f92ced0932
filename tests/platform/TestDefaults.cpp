#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "tests/support/TestEnvironment.h"

using platform::Defaults;

namespace {

// Equal values of equal types, all the way down: QVariant's own == calls 1 and true equal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameValue(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    if (a.userType() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            if (!sameValue(it.value(), mb.value(it.key())))
                return false;
        }
        return true;
    }
    return a == b;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const quint64 kUnsignedMax = std::numeric_limits<quint64>::max();

QVariantMap someSettings()
{
    return { { QStringLiteral("BAutoTidy"), QStringLiteral("NO") },
        { QStringLiteral("FirstLauch"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC) },
        { QStringLiteral("TrashStorage"), QVariant::fromValue(quint64(700000000)) } };
}

QVariantMap everyKindOfValue()
{
    return {
        { QStringLiteral("string"), QStringLiteral("Grüße <&> \"quoted\"") },
        { QStringLiteral("yesString"), QStringLiteral("YES") },
        { QStringLiteral("date"), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC) },
        { QStringLiteral("small"), QVariant::fromValue(quint64(500000000)) },
        { QStringLiteral("max"), QVariant::fromValue(kUnsignedMax) },
        { QStringLiteral("topBit"), QVariant::fromValue(quint64(1) << 63) },
        { QStringLiteral("negative"), QVariant::fromValue(qint64(-5)) },
        { QStringLiteral("real"), 0.1 },
        { QStringLiteral("true"), true },
        { QStringLiteral("false"), false },
        { QStringLiteral("data"), QByteArray("\x00\x01\xFF", 3) },
        { QStringLiteral("array"),
            QVariantList {
                QStringLiteral("a"), QVariant::fromValue(quint64(2)), QVariantList {} } },
        { QStringLiteral("dict"), QVariantMap { { QStringLiteral("inner"), QByteArray() } } },
    };
}

} // namespace

class TestDefaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void propertyListRoundTripsEveryTypeInBothFormats_data();
    void propertyListRoundTripsEveryTypeInBothFormats();
    void binaryDatesKeepMilliseconds();
    void datesOfEveryYearKeepTheirValueInBothFormats_data();
    void datesOfEveryYearKeepTheirValueInBothFormats();
    void unsignedMaxIsWrittenUnsigned();
    void malformedPropertyListIsInvalid_data();
    void malformedPropertyListIsInvalid();
    void everyTruncationOfBinaryListIsSafe();

    void valueRoundTripsThroughFileWithItsType_data();
    void valueRoundTripsThroughFileWithItsType();
    void boolForKeyReadsAsNSUserDefaults_data();
    void boolForKeyReadsAsNSUserDefaults();
    void typedGettersRefuseOtherTypes();
    void removedKeyStaysGoneAfterReload();
    void dateTheSettingsCannotKeepIsNow_data();
    void dateTheSettingsCannotKeepIsNow();
    void standardDomainFallsBackToGlobalDomain();
    void damagedFileKeepsACopyAndWhatCanBeRead_data();
    void damagedFileKeepsACopyAndWhatCanBeRead();
    void newestDamagedFileIsTheCopyKept();
    void damagedFileIsNotWrittenOverWithoutACopy();
    void synchronizePicksUpAnotherWritersChange();
    void pendingChangesAreWrittenWhenDefaultsGoesAway();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previousConfig;
};

void TestDefaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    Defaults::resetForTesting();
}

void TestDefaults::cleanup()
{
    Defaults::resetForTesting();
    qputenv("XDG_CONFIG_HOME", m_previousConfig);
    m_dir.reset();
}

void TestDefaults::propertyListRoundTripsEveryTypeInBothFormats_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("xml") << false;
    QTest::newRow("binary") << true;
}

void TestDefaults::propertyListRoundTripsEveryTypeInBothFormats()
{
    QFETCH(bool, binary);
    const auto format
        = binary ? platform::PropertyListFormat::Binary : platform::PropertyListFormat::Xml;
    const QVariantMap values = everyKindOfValue();
    const QByteArray bytes = platform::serializePropertyList(values, format);
    QCOMPARE(bytes.startsWith("bplist00"), binary);

    const QVariant parsed = platform::parsePropertyList(bytes);
    QVERIFY(parsed.isValid());
    const QVariantMap map = parsed.toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(sameValue(map.value(it.key()), it.value()), qPrintable(it.key()));
    QCOMPARE(map.size(), values.size());

    // A QStringList goes out as an array of strings.
    const QVariant list = platform::parsePropertyList(platform::serializePropertyList(
        QVariantMap {
            { QStringLiteral("l"), QStringList { QStringLiteral("x"), QStringLiteral("y") } } },
        format));
    QVERIFY(sameValue(list.toMap().value(QStringLiteral("l")),
        QVariantList { QStringLiteral("x"), QStringLiteral("y") }));
}

void TestDefaults::binaryDatesKeepMilliseconds()
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1600000000123), Qt::UTC);
    const QDateTime before2001 = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 500), Qt::UTC);
    const QVariant parsed = platform::parsePropertyList(platform::serializePropertyList(
        QVariantList { date, before2001 }, platform::PropertyListFormat::Binary));
    QCOMPARE(parsed.toList().value(0).toDateTime(), date);
    QCOMPARE(parsed.toList().value(1).toDateTime(), before2001);
}

void TestDefaults::datesOfEveryYearKeepTheirValueInBothFormats_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QByteArray>("xmlText");
    // Whole seconds: XML carries no fraction.
    QTest::newRow("year 1") << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)
                            << QByteArray("<date>0001-01-01T00:00:00Z</date>");
    QTest::newRow("year 999") << QDateTime(QDate(999, 12, 31), QTime(23, 59, 59), Qt::UTC)
                              << QByteArray("<date>0999-12-31T23:59:59Z</date>");
    QTest::newRow("year 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)
                               << QByteArray("<date>1900-01-01T00:00:00Z</date>");
    QTest::newRow("just before 32-bit seconds reach") << QDateTime(QDate(1932, 12, 13),
        QTime(20, 45, 51), Qt::UTC) << QByteArray("<date>1932-12-13T20:45:51Z</date>");
    QTest::newRow("year 2999") << QDateTime(QDate(2999, 1, 1), QTime(0, 0), Qt::UTC)
                               << QByteArray("<date>2999-01-01T00:00:00Z</date>");
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)
                               << QByteArray("<date>9999-12-31T23:59:59Z</date>");
}

void TestDefaults::datesOfEveryYearKeepTheirValueInBothFormats()
{
    QFETCH(QDateTime, date);
    QFETCH(QByteArray, xmlText);
    const QByteArray xml = platform::serializePropertyList(QVariantList { date });
    QVERIFY2(xml.contains(xmlText), xml.constData());
    QCOMPARE(platform::parsePropertyList(xml).toList().value(0).toDateTime(), date);
    // Binary keeps the milliseconds as well.
    const QDateTime precise = date.addMSecs(date.date().year() == 9999 ? 999 : 123);
    const QVariant binary = platform::parsePropertyList(platform::serializePropertyList(
        QVariantList { precise }, platform::PropertyListFormat::Binary));
    QCOMPARE(binary.toList().value(0).toDateTime(), precise);
    // A date of no year a property list can write is left out, as an invalid one is.
    const QVariant beyond = platform::parsePropertyList(platform::serializePropertyList(
        QVariantList { QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), date }));
    QCOMPARE(beyond.toList(), QVariantList { date });
}

void TestDefaults::unsignedMaxIsWrittenUnsigned()
{
    // Other readers of the file must see the unsigned number too, not -1.
    const QByteArray xml
        = platform::serializePropertyList(QVariantList { QVariant::fromValue(kUnsignedMax) });
    QVERIFY(xml.contains("<integer>18446744073709551615</integer>"));
}

void TestDefaults::malformedPropertyListIsInvalid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a property list");
    QTest::newRow("unclosed dict") << QByteArray("<plist><dict><key>a</key><string>b</string>");
    QTest::newRow("unclosed string") << QByteArray("<plist><array><string>abc</plist>");
    QTest::newRow("binary magic only") << QByteArray("bplist00");
    QTest::newRow("binary junk") << QByteArray("bplist00\xFF\xFF\xFF\xFF\x00\x01garbage");
}

void TestDefaults::malformedPropertyListIsInvalid()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!platform::parsePropertyList(bytes).isValid());
}

void TestDefaults::everyTruncationOfBinaryListIsSafe()
{
    const QByteArray bytes
        = platform::serializePropertyList(everyKindOfValue(), platform::PropertyListFormat::Binary);
    QVERIFY(platform::parsePropertyList(bytes).isValid());
    for (qsizetype length = 0; length < bytes.size(); ++length)
        QVERIFY(!platform::parsePropertyList(bytes.left(length)).isValid());
}

void TestDefaults::valueRoundTripsThroughFileWithItsType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");

    const QDateTime date(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QTest::newRow("string") << QVariant(QStringLiteral("Trash"))
                            << QVariant(QStringLiteral("Trash"));
    QTest::newRow("string YES stays a string")
        << QVariant(QStringLiteral("YES")) << QVariant(QStringLiteral("YES"));
    QTest::newRow("empty string") << QVariant(QString()) << QVariant(QString());
    QTest::newRow("date") << QVariant(date) << QVariant(date);
    QTest::newRow("date drops milliseconds") << QVariant(date.addMSecs(999)) << QVariant(date);
    // The settings keep a date's value from the year 1 to the year 9999.
    for (const QDateTime &far : { QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
             QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC),
             QDateTime(QDate(2999, 1, 1), QTime(0, 0), Qt::UTC),
             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC) })
        QTest::newRow(qPrintable(QStringLiteral("date in %1").arg(far.date().year())))
            << QVariant(far) << QVariant(far);
    const QDateTime early(QDate(1900, 1, 1), QTime(0, 0, 1), Qt::UTC);
    QTest::newRow("date before 1970 drops milliseconds to its second")
        << QVariant(early.addMSecs(750)) << QVariant(early);
    QTest::newRow("date with offset keeps its instant")
        << QVariant(date.toOffsetFromUtc(3600)) << QVariant(date);
    QTest::newRow("quint64") << QVariant::fromValue(quint64(500000000))
                             << QVariant::fromValue(quint64(500000000));
    QTest::newRow("quint64 max") << QVariant::fromValue(kUnsignedMax)
                                 << QVariant::fromValue(kUnsignedMax);
    QTest::newRow("int becomes quint64") << QVariant(7) << QVariant::fromValue(quint64(7));
    QTest::newRow("negative int stays signed") << QVariant(-7) << QVariant::fromValue(qint64(-7));
    QTest::newRow("bool true") << QVariant(true) << QVariant(true);
    QTest::newRow("bool false") << QVariant(false) << QVariant(false);
    QTest::newRow("double") << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("data") << QVariant(QByteArray("\x00\xFF", 2))
                          << QVariant(QByteArray("\x00\xFF", 2));
    QTest::newRow("string list") << QVariant(
        QStringList { QStringLiteral("jpg"), QStringLiteral("png") })
                                 << QVariant(QVariantList {
                                        QStringLiteral("jpg"), QStringLiteral("png") });
    QTest::newRow("mixed array") << QVariant(QVariantList { QStringLiteral("a"), true, 3 })
                                 << QVariant(QVariantList { QStringLiteral("a"), true,
                                        QVariant::fromValue(quint64(3)) });
    QTest::newRow("dictionary") << QVariant(
        QVariantMap { { QStringLiteral("when"), date }, { QStringLiteral("n"), 1u } })
                                << QVariant(QVariantMap { { QStringLiteral("when"), date },
                                       { QStringLiteral("n"), QVariant::fromValue(quint64(1)) } });
}

void TestDefaults::valueRoundTripsThroughFileWithItsType()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    // The folder does not exist yet: synchronize makes it.
    const QString path = m_dir->filePath(QStringLiteral("sub/com.example.test.plist"));
    {
        Defaults writer(path);
        writer.setObject(value, QStringLiteral("key"));
        QVERIFY2(sameValue(writer.objectForKey(QStringLiteral("key")), stored), "before writing");
        QVERIFY(writer.synchronize());
        QVERIFY2(sameValue(writer.objectForKey(QStringLiteral("key")), stored), "after writing");
    }
    const Defaults reader(path);
    QVERIFY2(sameValue(reader.objectForKey(QStringLiteral("key")), stored), "fresh reader");
    QVERIFY(reader.contains(QStringLiteral("key")));
}

void TestDefaults::dateTheSettingsCannotKeepIsNow_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("file");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                            "<dict><key>key</key>";
    QTest::newRow("set: the year 10000")
        << QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)) << QByteArray();
    QTest::newRow("set: a year before 1")
        << QVariant(QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC)) << QByteArray();
    QTest::newRow("set: inside an array")
        << QVariant(QVariantList { QDateTime(QDate(12000, 6, 1), QTime(0, 0), Qt::UTC) })
        << QByteArray();
    QTest::newRow("read: the year 0 in the file")
        << QVariant() << head + "<date>0000-01-01T00:00:00Z</date></dict></plist>\n";
}

// A date outside the years 1 to 9999, set or found in the file, is kept as now, and logged.
void TestDefaults::dateTheSettingsCannotKeepIsNow()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, file);
    const QDateTime now(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    platform::setClockForTesting([now] { return now.addMSecs(400); });
    const QString path = m_dir->filePath(QStringLiteral("dates.plist"));
    if (!file.isEmpty())
        writeAll(path, file);
    platform::LogCapture capture;
    Defaults defaults(path);
    if (value.isValid())
        defaults.setObject(value, QStringLiteral("key"));
    platform::setClockForTesting(nullptr);
    const QVariant kept = defaults.objectForKey(QStringLiteral("key"));
    const QDateTime date = kept.typeId() == QMetaType::QVariantList
        ? kept.toList().value(0).toDateTime()
        : kept.toDateTime();
    QCOMPARE(date, now);
    QCOMPARE(capture.lines().size(), 1);
    QVERIFY(capture.lines().first().contains(QStringLiteral("key")));
    QVERIFY(defaults.synchronize());
    QCOMPARE(Defaults(path).objectForKey(QStringLiteral("key")), kept);
}

void TestDefaults::boolForKeyReadsAsNSUserDefaults_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("YES") << QVariant(QStringLiteral("YES")) << true;
    QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << true;
    QTest::newRow("true string") << QVariant(QStringLiteral("true")) << true;
    QTest::newRow("TRUE") << QVariant(QStringLiteral("TRUE")) << true;
    QTest::newRow("1") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("007 with spaces") << QVariant(QStringLiteral("  007")) << true;
    QTest::newRow("-1") << QVariant(QStringLiteral("-1")) << true;
    QTest::newRow("NO") << QVariant(QStringLiteral("NO")) << false;
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("empty string") << QVariant(QString()) << false;
    QTest::newRow("on") << QVariant(QStringLiteral("on")) << false;
    QTest::newRow("number 0") << QVariant::fromValue(quint64(0)) << false;
    QTest::newRow("number 2") << QVariant::fromValue(quint64(2)) << true;
    QTest::newRow("real 0.5") << QVariant(0.5) << true;
    QTest::newRow("data") << QVariant(QByteArray("1")) << false;
    QTest::newRow("absent") << QVariant() << false;
}

void TestDefaults::boolForKeyReadsAsNSUserDefaults()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    Defaults defaults(m_dir->filePath(QStringLiteral("bools.plist")));
    defaults.setObject(value, QStringLiteral("flag"));
    QCOMPARE(defaults.boolForKey(QStringLiteral("flag")), expected);
}

void TestDefaults::typedGettersRefuseOtherTypes()
{
    Defaults defaults(m_dir->filePath(QStringLiteral("typed.plist")));
    defaults.setObject(true, QStringLiteral("bool"));
    defaults.setObject(QVariantList { QStringLiteral("a"), 1 }, QStringLiteral("mixed"));
    defaults.setObject(QStringLiteral("2021"), QStringLiteral("text"));

    // A boolean stored under a yes/no key can be told from the string "YES".
    QVERIFY(defaults.stringForKey(QStringLiteral("bool")).isNull());
    QVERIFY(defaults.stringArrayForKey(QStringLiteral("mixed")).isEmpty());
    QVERIFY(!defaults.dateForKey(QStringLiteral("text")).isValid());
    QVERIFY(defaults.dataForKey(QStringLiteral("text")).isNull());
    QCOMPARE(defaults.unsignedLongLongForKey(QStringLiteral("text")), quint64(2021));
    QCOMPARE(defaults.unsignedLongLongForKey(QStringLiteral("bool")), quint64(1));
    QVERIFY(defaults.stringForKey(QStringLiteral("absent")).isNull());
    QVERIFY(!defaults.objectForKey(QStringLiteral("absent")).isValid());
}

void TestDefaults::removedKeyStaysGoneAfterReload()
{
    const QString path = m_dir->filePath(QStringLiteral("remove.plist"));
    {
        Defaults defaults(path);
        defaults.setObject(QStringLiteral("keep"), QStringLiteral("kept"));
        defaults.setObject(QStringLiteral("drop"), QStringLiteral("dropped"));
        QVERIFY(defaults.synchronize());
        defaults.removeObjectForKey(QStringLiteral("dropped"));
        defaults.setObject(QVariant(), QStringLiteral("kept")); // an invalid value removes too
        defaults.setObject(QStringLiteral("new"), QStringLiteral("added"));
        QVERIFY(!defaults.contains(QStringLiteral("dropped")));
        QVERIFY(defaults.synchronize());
    }
    const Defaults reader(path);
    QCOMPARE(reader.dictionaryRepresentation(),
        (QVariantMap { { QStringLiteral("added"), QStringLiteral("new") } }));
}

void TestDefaults::standardDomainFallsBackToGlobalDomain()
{
    const QString globalPath = m_dir->filePath(QStringLiteral(".GlobalPreferences.plist"));
    QVERIFY(platform::writePropertyListFile(globalPath,
        QVariantMap { { QStringLiteral("AppleInterfaceStyle"), QStringLiteral("Dark") },
            { QStringLiteral("AppleLocale"), QStringLiteral("en_US") } }));

    Defaults &standard = Defaults::standard();
    QCOMPARE(standard.filePath(), m_dir->filePath(QStringLiteral("com.Quarnix.Dovrel.plist")));
    QCOMPARE(Defaults::global().filePath(), globalPath);
    QCOMPARE(standard.stringForKey(QStringLiteral("AppleInterfaceStyle")), QStringLiteral("Dark"));
    QVERIFY(standard.contains(QStringLiteral("AppleLocale")));

    // The app's own value hides the global one, and is written to the app's domain only.
    standard.setObject(QStringLiteral("Light"), QStringLiteral("AppleInterfaceStyle"));
    QVERIFY(standard.synchronize());
    QCOMPARE(standard.stringForKey(QStringLiteral("AppleInterfaceStyle")), QStringLiteral("Light"));
    QCOMPARE(Defaults::global().stringForKey(QStringLiteral("AppleInterfaceStyle")),
        QStringLiteral("Dark"));
    const QVariantMap all = standard.dictionaryRepresentation();
    QCOMPARE(all.value(QStringLiteral("AppleInterfaceStyle")).toString(), QStringLiteral("Light"));
    QCOMPARE(all.value(QStringLiteral("AppleLocale")).toString(), QStringLiteral("en_US"));
    QCOMPARE(platform::readPropertyListFile(globalPath).toMap().size(), 2);

    // Setting the global domain is seen through the standard one.
    Defaults::global().setObject(QStringLiteral("YES"), QStringLiteral("AppleShowAllFiles"));
    QCOMPARE(standard.stringForKey(QStringLiteral("AppleShowAllFiles")), QStringLiteral("YES"));
    QVERIFY(Defaults::global().synchronize());
    Defaults::resetForTesting();
    QCOMPARE(Defaults::standard().stringForKey(QStringLiteral("AppleShowAllFiles")),
        QStringLiteral("YES"));
    QCOMPARE(Defaults::standard().stringForKey(QStringLiteral("AppleInterfaceStyle")),
        QStringLiteral("Light"));
}

void TestDefaults::damagedFileKeepsACopyAndWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariantMap>("readable");
    const QVariantMap settings = someSettings();
    const QByteArray xml = platform::serializePropertyList(settings);
    const QByteArray binary
        = platform::serializePropertyList(settings, platform::PropertyListFormat::Binary);
    QVariantMap beforeTheCut = settings;
    beforeTheCut.remove(QStringLiteral("TrashStorage"));

    QTest::newRow("garbage") << QByteArray("not a list \x00\xff at all") << QVariantMap();
    QTest::newRow("empty") << QByteArray() << QVariantMap();
    QTest::newRow("XML cut short") << xml.left(xml.indexOf("<integer>") + 12) << beforeTheCut;
    QTest::newRow("binary cut short") << binary.left(binary.size() - 10) << QVariantMap();
    QTest::newRow("array at the top")
        << platform::serializePropertyList(QVariantList { QStringLiteral("BAutoTidy") })
        << QVariantMap();
    QTest::newRow("binary list with a null value") << testsupport::binaryListWithANull(settings,
        QStringLiteral("LastsCleanTrashData")) << settings;
    QByteArray unknown = xml;
    unknown.replace("<key>FirstLauch</key>", "<key>Odd</key><null/><key>FirstLauch</key>");
    QTest::newRow("XML with an element no list has") << unknown << settings;
}

// The settings that can be read stay, the damaged file is kept beside itself before anything is
// written, and the log names the copy.
void TestDefaults::damagedFileKeepsACopyAndWhatCanBeRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantMap, readable);
    const QString path = m_dir->filePath(QStringLiteral("com.Quarnix.Dovrel.plist"));
    const QString copy = path + QStringLiteral(".damaged");
    writeAll(path, bytes);
    platform::LogCapture log;
    {
        Defaults defaults(path);
        QVERIFY(sameValue(defaults.dictionaryRepresentation(), readable));
        QCOMPARE(readAll(copy), bytes);
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(log.lines(),
            QStringList(
                QStringLiteral("The settings file %1 cannot be read whole: a copy is kept as %2")
                    .arg(path, copy)));

        defaults.setObject(QStringLiteral("YES"), QStringLiteral("BShowWarning"));
        QVERIFY(defaults.synchronize());
    }
    readable.insert(QStringLiteral("BShowWarning"), QStringLiteral("YES"));
    QVERIFY(sameValue(platform::readPropertyListFile(path), readable));
    QCOMPARE(readAll(copy), bytes);
    QCOMPARE(log.lines().size(), 1);
}

void TestDefaults::newestDamagedFileIsTheCopyKept()
{
    const QString path = m_dir->filePath(QStringLiteral("com.Quarnix.Dovrel.plist"));
    writeAll(path, "first damage");
    Defaults(path).synchronize();
    writeAll(path, "second damage");
    Defaults(path).synchronize();
    QCOMPARE(readAll(path + QStringLiteral(".damaged")), QByteArray("second damage"));
}

// Where no copy can be made (a folder stands in its place), the damaged file stays as it is and
// the changes stay pending.
void TestDefaults::damagedFileIsNotWrittenOverWithoutACopy()
{
    const QString path = m_dir->filePath(QStringLiteral("com.Quarnix.Dovrel.plist"));
    writeAll(path, "damaged");
    QVERIFY(QDir().mkpath(path + QStringLiteral(".damaged/inside")));
    platform::LogCapture log;
    Defaults defaults(path);
    QVERIFY(log.lines().value(0).contains(QStringLiteral("no copy of it can be kept")));
    defaults.setObject(QStringLiteral("YES"), QStringLiteral("BShowWarning"));
    QVERIFY(!defaults.synchronize());
    QCOMPARE(readAll(path), QByteArray("damaged"));

    QVERIFY(QDir(path + QStringLiteral(".damaged")).removeRecursively());
    QVERIFY(defaults.synchronize());
    QCOMPARE(readAll(path + QStringLiteral(".damaged")), QByteArray("damaged"));
    QCOMPARE(defaults.stringForKey(QStringLiteral("BShowWarning")), QStringLiteral("YES"));
    QCOMPARE(platform::readPropertyListFile(path).toMap().value(QStringLiteral("BShowWarning")),
        QVariant(QStringLiteral("YES")));
}

void TestDefaults::synchronizePicksUpAnotherWritersChange()
{
    const QString path = m_dir->filePath(QStringLiteral("shared.plist"));
    Defaults first(path);
    Defaults second(path);
    second.setObject(QVariant::fromValue(quint64(42)), QStringLiteral("answer"));
    QVERIFY(second.synchronize());

    QVERIFY(!first.contains(QStringLiteral("answer")));
    QVERIFY(first.synchronize());
    QCOMPARE(first.unsignedLongLongForKey(QStringLiteral("answer")), quint64(42));
}

void TestDefaults::pendingChangesAreWrittenWhenDefaultsGoesAway()
{
    const QString path = m_dir->filePath(QStringLiteral("pending.plist"));
    {
        Defaults defaults(path);
        defaults.setObject(QStringLiteral("unsaved"), QStringLiteral("key"));
    }
    QCOMPARE(Defaults(path).stringForKey(QStringLiteral("key")), QStringLiteral("unsaved"));
}

DOVREL_TEST_MAIN(TestDefaults)
#include "TestDefaults.moc"
