#include <QApplication>
#include <QTemporaryFile>
#include <QTest>

#include <cstring>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "tests/support/TestEnvironment.h"

class TestSizeText : public QObject
{
    Q_OBJECT

private:
    // Opens a temporary file holding bytes, as the readers open the files they read.
    FILE *openWith(const QByteArray &bytes)
    {
        m_file = std::make_unique<QTemporaryFile>();
        if (!m_file->open())
            return nullptr;
        m_file->write(bytes);
        m_file->flush();
        return std::fopen(QFile::encodeName(m_file->fileName()).constData(), "rb");
    }
    std::unique_ptr<QTemporaryFile> m_file;

private Q_SLOTS:
    void sizeTextMatchesTheTable_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QString>("twoDecimals");
        QTest::addColumn<QString>("oneDecimal");
        QTest::newRow("0") << quint64(0) << "0.00bytes"
                           << "0.0bytes";
        QTest::newRow("999") << quint64(999) << "999.00bytes"
                             << "999.0bytes";
        QTest::newRow("1000") << quint64(1000) << "1.00KB"
                              << "1.0KB";
        QTest::newRow("1024") << quint64(1024) << "1.02KB"
                              << "1.0KB";
        QTest::newRow("999,995") << quint64(999995) << "999.99KB"
                                 << "1000.0KB";
        QTest::newRow("999,999") << quint64(999999) << "1000.00KB"
                                 << "1000.0KB";
        QTest::newRow("1,000,000") << quint64(1000000) << "1.00MB"
                                   << "1.0MB";
        QTest::newRow("100,000,000") << quint64(100000000) << "100.00MB"
                                     << "100.0MB";
        QTest::newRow("500,000,000") << quint64(500000000) << "500.00MB"
                                     << "500.0MB";
        QTest::newRow("999,999,999") << quint64(999999999) << "1000.00MB"
                                     << "1000.0MB";
        QTest::newRow("1,234,567,890") << quint64(1234567890) << "1.23GB"
                                       << "1.2GB";
        QTest::newRow("999,999,999,999") << quint64(999999999999ULL) << "1000.00GB"
                                         << "1000.0GB";
        QTest::newRow("1,000,000,000,000") << quint64(1000000000000ULL) << "1.00TB"
                                           << "1.0TB";
        QTest::newRow("2^64-1") << ~quint64(0) << "18446744.00TB"
                                << "18446744.0TB";
    }

    void sizeTextMatchesTheTable()
    {
        QFETCH(quint64, count);
        QFETCH(QString, twoDecimals);
        QFETCH(QString, oneDecimal);

        char buffer[100] = {};
        QCOMPARE(AppDelegate::size_to_unit_out_buffer(count, buffer), buffer);
        QCOMPARE(QString::fromLatin1(buffer), twoDecimals);

        char classBuffer[100] = {};
        QCOMPARE(
            PPopoverviewConterller::class_size_to_unit_out_buffer(count, classBuffer), classBuffer);
        QCOMPARE(QString::fromLatin1(classBuffer), oneDecimal);

        PPopoverviewConterller popover;
        char instanceBuffer[100] = {};
        QCOMPARE(popover.size_to_unit_out_buffer(count, instanceBuffer), oneDecimal);
        QCOMPARE(QString::fromLatin1(instanceBuffer), oneDecimal);
    }

    void hexReadingGivesLowerCaseDigits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kind at offset 4")
            << QByteArray("\0\0\0\1Bud1xx", 10) << qint64(4) << 4 << "42756431";
        QTest::newRow("high bytes") << QByteArray("\x80\xff", 2) << qint64(0) << 2 << "80ff";
        QTest::newRow("small byte keeps its zero")
            << QByteArray("\x05", 1) << qint64(0) << 1 << "05";
        QTest::newRow("past the end reads zeros") << QByteArray("0123456789") << qint64(7) << 8
                                                  << "373839" + QString(10, QLatin1Char('0'));
    }

    void hexReadingGivesLowerCaseDigits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, offset);
        QFETCH(int, count);
        QFETCH(QString, expected);

        FILE *file = openWith(bytes);
        QVERIFY(file);
        AppDelegate app;
        std::vector<char> buffer(size_t(2 * count + 1), 0);
        QCOMPARE(app.getHexString_offset_longth_theChar(file, offset, count, buffer.data()),
            buffer.data());
        QCOMPARE(QString::fromLatin1(buffer.data()), expected);
        std::fclose(file);
    }

    void hexReadingWithoutFileOrCountGivesNothing()
    {
        AppDelegate app;
        char buffer[8] = { 'x', 0 };
        QCOMPARE(app.getHexString_offset_longth_theChar(nullptr, 0, 2, buffer), nullptr);
        FILE *file = openWith("abc");
        QVERIFY(file);
        QCOMPARE(app.getHexString_offset_longth_theChar(file, 0, 0, buffer), nullptr);
        QCOMPARE(buffer[0], 'x');
        // A seek that fails leaves the caller's buffer as it was.
        QCOMPARE(app.getHexString_offset_longth_theChar(file, -5, 2, buffer), buffer);
        QCOMPARE(buffer[0], 'x');
        std::fclose(file);
    }
};

DOVREL_TEST_MAIN(TestSizeText)
#include "TestSizeText.moc"
