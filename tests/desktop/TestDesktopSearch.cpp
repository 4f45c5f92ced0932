#include <QApplication>
#include <QTest>

#include "desktop/DesktopSearch.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace {

JXFileNodeList recordsNamed(const QStringList &names)
{
    JXFileNodeList records;
    for (const QString &name : names) {
        auto record = std::make_shared<JXFileNode>();
        record->setFileName(name);
        records.push_back(record);
    }
    return records;
}

} // namespace

class TestDesktopSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterKeepsNamesHoldingTheTextInAnyCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("report") << "report" << QStringList { "Report.pdf", "REPORT-old" };
        QTest::newRow("port-") << "port-" << QStringList { "REPORT-old" };
        QTest::newRow("no name holds it") << "xyz" << QStringList {};
        QTest::newRow("letters beyond ASCII fold too") << QString::fromUtf8(
            "\xC3\x89T\xC3\x89") << QStringList { QString::fromUtf8("\xC3\xA9t\xC3\xA9.jpg") };
        QTest::newRow("accents still count") << "ete" << QStringList {};
    }

    void filterKeepsNamesHoldingTheTextInAnyCase()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        const JXFileNodeList records = recordsNamed({ "Report.pdf", "notes.txt", "REPORT-old",
            QString::fromUtf8("\xC3\xA9t\xC3\xA9.jpg") });
        QCOMPARE(testsupport::recordNames(filterRecordsByName(records, text)), kept);
    }

    void onlyTheLatestSearchOnTheSameListApplies()
    {
        DesktopSearchTickets tickets;
        const auto first = tickets.startSearch();
        QVERIFY(tickets.isCurrent(first));
        const auto second = tickets.startSearch();
        QVERIFY(!tickets.isCurrent(first)); // a later search started
        QVERIFY(tickets.isCurrent(second));
        tickets.shownListChanged();
        QVERIFY(!tickets.isCurrent(second)); // the list it filtered is gone
        QVERIFY(tickets.isCurrent(tickets.startSearch()));
    }
};

DOVREL_TEST_MAIN(TestDesktopSearch)
#include "TestDesktopSearch.moc"
