#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <thread>

#include "platform/Application.h"
#include "platform/InterfaceLoader.h"
#include "platform/NotificationCenter.h"
#include "platform/TableView.h"
#include "tests/support/TestEnvironment.h"

namespace {

// An object that the file creates: it records the actions it receives and the order of its steps.
class Controller : public platform::InterfaceObject
{
    Q_OBJECT
public:
    void connectOutlets(const platform::InterfaceFile &file) override
    {
        steps.append(QStringLiteral("outlets"));
        titleLabel = file.outlet<QLabel>(QStringLiteral("titleLabel"));
        missingLabel = file.outlet<QLabel>(QStringLiteral("missingLabel"));
        goButton = file.outlet<QPushButton>(QStringLiteral("goButton"));
        helper = file.outlet<Controller>(QStringLiteral("helper"));
    }
    void awakeFromNib() override { steps.append(QStringLiteral("awake")); }

    QStringList steps;
    QStringList received;
    QLabel *titleLabel = nullptr;
    QLabel *missingLabel = nullptr;
    QPushButton *goButton = nullptr;
    Controller *helper = nullptr;

public Q_SLOTS:
    void GoAction(QObject *sender)
    {
        received.append(QStringLiteral("go:") + sender->objectName());
    }
    void tableView_row(QObject *sender)
    {
        received.append(QStringLiteral("row:") + sender->objectName());
    }
};

const char *const kFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Root</class>
 <widget class="QWidget" name="Root">
  <property name="container" stdset="0"><bool>true</bool></property>
  <property name="objects" stdset="0"><stringlist><string>Controller</string><string>Controller helper</string></stringlist></property>
  <widget class="QWidget" name="mainWindow">
   <layout class="QVBoxLayout" name="l">
    <item><widget class="QLabel" name="titleLabel"><property name="text"><string>Hello</string></property></widget></item>
    <item><widget class="QPushButton" name="goButton"><property name="action" stdset="0"><string>GoAction:</string></property></widget></item>
    <item><widget class="QPushButton" name="helperButton"><property name="action" stdset="0"><string>GoAction:</string></property><property name="target" stdset="0"><string>helper</string></property></widget></item>
    <item><widget class="QPushButton" name="strayButton"><property name="action" stdset="0"><string>NoSuchAction:</string></property></widget></item>
    <item><widget class="TableView" name="table"/></item>
   </layout>
  </widget>
  <widget class="QMenu" name="statusMenu"><addaction name="rowAction"/></widget>
  <action name="rowAction"><property name="action" stdset="0"><string>tableView:row:</string></property></action>
 </widget>
 <customwidgets><customwidget><class>TableView</class><extends>QTableView</extends><header>TableView.h</header></customwidget></customwidgets>
</ui>
)";

} // namespace

class TestInterfaceLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        platform::registerObjectClass(QStringLiteral("Controller"), [] { return new Controller; });
        platform::registerWidgetClass(
            QStringLiteral("TableView"), [](QWidget *p) { return new platform::TableView(p); });
    }

    void loadsObjectsWindowsOutletsAndActions()
    {
        QTemporaryFile source(QDir::tempPath() + QStringLiteral("/XXXXXX.ui"));
        QVERIFY(source.open());
        source.write(kFile);
        source.flush();
        auto file = platform::InterfaceLoader::loadPath(source.fileName(), nullptr);
        QVERIFY(file);

        QCOMPARE(file->objects().size(), 2);
        auto *controller = qobject_cast<Controller *>(file->objects().at(0));
        QVERIFY(controller);
        QCOMPARE(controller->objectName(), QStringLiteral("Controller"));
        QCOMPARE(controller->steps, QStringList({ "outlets", "awake" }));
        QCOMPARE(controller->helper, file->objects().at(1));

        // Each child of a container becomes a hidden top-level window.
        QCOMPARE(file->windows().size(), 2);
        QWidget *window = file->outlet<QWidget>(QStringLiteral("mainWindow"));
        QVERIFY(window && window->isWindow() && !window->isVisible());
        QVERIFY(qobject_cast<platform::TableView *>(file->objectNamed(QStringLiteral("table"))));

        QCOMPARE(controller->titleLabel->text(), QStringLiteral("Hello"));
        QCOMPARE(controller->missingLabel, nullptr); // an unconnected outlet stays null

        controller->goButton->click();
        file->outlet<QPushButton>(QStringLiteral("helperButton"))->click();
        file->outlet<QPushButton>(QStringLiteral("strayButton"))->click(); // logged, nothing else
        file->outlet<QAction>(QStringLiteral("rowAction"))->trigger();
        QCOMPARE(controller->received, QStringList({ "go:goButton", "row:rowAction" }));
        QCOMPARE(controller->helper->received, QStringList({ "go:helperButton" }));
    }

    void missingFileLoadsNothing()
    {
        QVERIFY(!platform::InterfaceLoader::loadPath(QStringLiteral("/nonexistent/x.ui"), nullptr));
    }

    void messageNamesJoinTheirKeywords_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("one part") << "CheckTrashSourceAction:"
                                  << QByteArray("CheckTrashSourceAction");
        QTest::newRow("keywords") << "tableView:viewForTableColumn:row:"
                                  << QByteArray("tableView_viewForTableColumn_row");
        QTest::newRow("no argument") << "ScanUserTrashFile" << QByteArray("ScanUserTrashFile");
    }

    void messageNamesJoinTheirKeywords()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, method);
        QCOMPARE(platform::methodNameForMessage(message), method);
    }

    void workerHandsOverToTheMainThreadAndWaits()
    {
        std::atomic<bool> ranOnMain { false };
        std::atomic<bool> workerSawResult { false };
        int value = 0;
        std::thread worker([&] {
            platform::performOnMainThreadAndWait([&] {
                ranOnMain = platform::isMainThread();
                value = 42;
            });
            workerSawResult = value == 42; // the call returned only after the main thread ran it
        });
        QTRY_VERIFY(workerSawResult.load());
        worker.join();
        QVERIFY(ranOnMain.load());

        // On the main thread the call is direct.
        bool direct = false;
        platform::performOnMainThreadAndWait([&] { direct = true; });
        QVERIFY(direct);
    }

    void notificationsReachObserversOfTheirNameForAnySender()
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        QStringList seen;
        int observer = 0;
        center.addObserver(&observer, QStringLiteral("WKLeftButtonMouseDown"),
            [&](const platform::Notification &n) { seen.append(n.object->objectName()); });
        QObject sender;
        sender.setObjectName(QStringLiteral("button"));
        center.post(QStringLiteral("WKLeftButtonMouseDown"), &sender);
        center.post(QStringLiteral("JXLeftButtonMouseDown"), &sender);
        center.removeObserver(&observer);
        center.post(QStringLiteral("WKLeftButtonMouseDown"), &sender);
        QCOMPARE(seen, QStringList({ "button" }));
    }

    void activationRaisesTheFirstVisibleWindow()
    {
        QWidget hidden;
        QWidget shown;
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        platform::Application::shared().activateIgnoringOtherApps(true);
        QTRY_COMPARE(QApplication::activeWindow(), &shown);
        QVERIFY(!hidden.isVisible());
    }

    void repeatingTimerFiresAfterEachInterval()
    {
        int fired = 0;
        auto timer = platform::scheduledRepeatingTimer(0.02, [&] { ++fired; });
        QCOMPARE(fired, 0);
        QTRY_VERIFY(fired >= 2);
    }
};

DOVREL_TEST_MAIN(TestInterfaceLoader)
#include "TestInterfaceLoader.moc"
