#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <QVariantMap>

#include <random>

#include "platform/PropertyList.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The update check's version list, as the maker's server sends it.
QVariantMap versionList()
{
    return { { QStringLiteral("lastestVersion"), QStringLiteral("2.4.1") },
        { QStringLiteral("WhatsNew"), QStringLiteral("*Faster cookie reading*Fixes") },
        { QStringLiteral("Released"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC) },
        { QStringLiteral("Sizes"), QVariantList { 1, 2.5, true, QByteArray("xy") } } };
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionListReadsInBothEncodings();
    void malformedBinaryListsAreRefusedNotFatal_data();
    void malformedBinaryListsAreRefusedNotFatal();
    void randomlyMutatedVersionListsNeverCrashTheReader();
};

void TestPropertyList::versionListReadsInBothEncodings()
{
    for (const auto format :
        { platform::PropertyListFormat::Xml, platform::PropertyListFormat::Binary }) {
        const QVariant read
            = platform::parsePropertyList(platform::serializePropertyList(versionList(), format));
        QCOMPARE(read.toMap().value(QStringLiteral("lastestVersion")).toString(),
            QStringLiteral("2.4.1"));
        QCOMPARE(read.toMap().value(QStringLiteral("WhatsNew")).toString(),
            QStringLiteral("*Faster cookie reading*Fixes"));
    }
}

void TestPropertyList::malformedBinaryListsAreRefusedNotFatal_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // A dictionary whose key holds a zero byte: libplist's own walk would abort the program.
    QTest::newRow("zero in a key") << QByteArray::fromBase64(
        "YnBsaXN0MDDSAQIDC15RYQAAAAAAAABoZXJzaW8FCAcGbgSlEAEjQAQAAAAAAAAJQnjR"
        "CXgKUWtRdhACCA0PHiQmLzAzNjg6AAAAAAAAAQEAAAAAAAAADAAAAAAAAAAAAAAAAAAA"
        "ADw=") << true;
    // A date whose fraction is the smallest integer.
    QTest::newRow("date fraction out of range") << QByteArray::fromBase64(
        "YnBsaXN0MDDSAQIDC1FhXmxhc3YQAggNDx4kJi8wM2JwbGlzdDAw0gECAwtRYV5sYXN2"
        "EAIIDQ8eJBACCA0PHiQmLzAzNg8eJCYvADg6AAEBAAAAAAAAAAwAAAAAAAAAAAAAAAAA"
        "AAA8") << false;
    QTest::newRow("trailer only") << QByteArray("bplist00") + QByteArray(32, '\xFF') << true;
}

void TestPropertyList::malformedBinaryListsAreRefusedNotFatal()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    // It returns (the sanitizer build fails on undefined behaviour), and refuses what it must.
    const QVariant read = platform::parsePropertyList(bytes);
    if (refused)
        QVERIFY(!read.isValid());
}

void TestPropertyList::randomlyMutatedVersionListsNeverCrashTheReader()
{
    const QByteArrayList originals = { platform::serializePropertyList(
                                           versionList(), platform::PropertyListFormat::Xml),
        platform::serializePropertyList(versionList(), platform::PropertyListFormat::Binary) };
    std::mt19937 random(20240612);
    const auto below
        = [&](qint64 n) { return std::uniform_int_distribution<qint64>(0, n - 1)(random); };
    const char interesting[]
        = { 0, 1, 0x0F, 0x10, 0x5F, 0x7F, char(0x80), char(0xD1), char(0xFF), '<', '>', '&' };
    int readable = 0;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        const QByteArray &original = originals[iteration % 2];
        QByteArray bytes = original;
        // The binary trailer and offset table are where a changed byte does the most harm.
        for (int change = int(below(4)); change >= 0; --change) {
            const qint64 at
                = (iteration % 2 && below(2)) ? bytes.size() - 1 - below(48) : below(bytes.size());
            bytes[at] = below(2) ? interesting[below(sizeof interesting)] : char(below(256));
        }
        if (below(8) == 0)
            bytes.truncate(below(bytes.size()));
        const QVariant read = platform::parsePropertyList(bytes);
        readable += read.typeId() == QMetaType::QVariantMap;
        // What the update check takes out of it.
        read.toMap().value(QStringLiteral("lastestVersion")).toString();
        // What the settings take out of a damaged list, entry by entry.
        bool whole = false;
        platform::parsePropertyListDictionary(bytes, &whole);
    }
    QVERIFY(readable > 0);
}

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    QCoreApplication app(argc, argv);
    TestPropertyList test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestPropertyList.moc"
