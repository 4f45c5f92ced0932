#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include "platform/OpenPanel.h"
#include "tests/support/TestEnvironment.h"

class TestOpenPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        platform::OpenPanelResponder::setScripted(true);
        platform::OpenPanelResponder::reset();
    }

    // A sheet returns at once; its end comes from the event loop with the queued answer, and the
    // panel as it was shown is on record.
    void sheetEndsLaterWithTheQueuedAnswer()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("connectWindow"));
        platform::OpenPanelResponder::queueChoice({ QStringLiteral("/a/folder") });
        platform::OpenPanelResponder::queueCancel();

        std::weak_ptr<platform::OpenPanel> weak;
        QList<int> ends;
        QStringList chosen;
        {
            std::shared_ptr<platform::OpenPanel> panel = platform::OpenPanel::openPanel();
            weak = panel;
            panel->canChooseDirectories = true;
            panel->canChooseFiles = false;
            panel->directory = QStringLiteral("/start/here");
            platform::OpenPanel *raw = panel.get();
            panel->beginSheetModalForWindow(&window, [&, raw](int code) {
                ends.append(code);
                chosen = raw->paths();
            });
        }
        QVERIFY(ends.isEmpty());
        QVERIFY(!weak.expired()); // the sheet keeps its panel until it has ended
        QTRY_COMPARE(ends, QList<int> { platform::OpenPanel::OKButton });
        QCOMPARE(chosen, QStringList { QStringLiteral("/a/folder") });
        QTRY_VERIFY(weak.expired());

        std::shared_ptr<platform::OpenPanel> second = platform::OpenPanel::openPanel();
        QCOMPARE(second->runModal(), platform::OpenPanel::CancelButton);
        QVERIFY(second->paths().isEmpty());

        const QList<platform::OpenPanelRecord> shown = platform::OpenPanelResponder::shownPanels();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).asSheet);
        QCOMPARE(shown.at(0).sheetWindow, QStringLiteral("connectWindow"));
        QCOMPARE(shown.at(0).directory, QStringLiteral("/start/here"));
        QVERIFY(shown.at(0).canChooseDirectories && !shown.at(0).canChooseFiles);
        QVERIFY(!shown.at(1).asSheet);
        QCOMPARE(platform::OpenPanelResponder::pendingAnswers(), 0);
    }

    // A panel that nobody answers ends the test program with a message instead of waiting for a
    // click that never comes.
    void unansweredPanelEndsTheProgram()
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DOVREL_UNANSWERED_PANEL"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start();
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY(child.readAllStandardError().contains("no scripted answer"));
    }
};

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("DOVREL_UNANSWERED_PANEL")) {
        platform::OpenPanelResponder::setScripted(true);
        platform::OpenPanel::openPanel()->runModal();
        return 0;
    }
    TestOpenPanel tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "TestOpenPanel.moc"
