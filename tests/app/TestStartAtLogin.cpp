#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <tuple>
#include <utility>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/LoginItems.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using platform::LoginItems;
using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

QString entryFile()
{
    return LoginItems::autostartFolder() + QStringLiteral("/com.Quarnix.Dovrel.desktop");
}

QString writeEntry(const QString &name, const QByteArray &text)
{
    QDir().mkpath(LoginItems::autostartFolder());
    const QString path = LoginItems::autostartFolder() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// Switches a start-at-login box as the user does: the box changes, then its action runs.
void toggle(QAbstractButton *box)
{
    QVERIFY(box);
    box->click();
}

} // namespace

class TestStartAtLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothBoxesAddAndRemoveThisBundlesEntry_data()
    {
        QTest::addColumn<bool>("popover");
        QTest::newRow("preferences box") << false;
        QTest::newRow("popover box") << true;
    }

    // On writes an entry that starts this bundle's program; on again leaves one entry; off removes
    // it and leaves another copy's entry and one that cannot be resolved.
    void bothBoxesAddAndRemoveThisBundlesEntry()
    {
        QFETCH(bool, popover);
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QAbstractButton *box
            = popover ? app->thePopViewController->autoLunchBtn : app->autoLunchBtn;
        const QString otherCopy = writeEntry(QStringLiteral("dovrel-copy.desktop"),
            "[Desktop "
            "Entry]\nType=Application\nExec=\"/opt/Other/Dovrel.app/Contents/MacOS/Dovrel\"\n");
        const QString malformed = writeEntry(
            QStringLiteral("broken.desktop"), "[Desktop Entry]\nExec=\"/opt/Dovrel.app\n");

        toggle(box);
        QVERIFY(box->isChecked());
        QFile entry(entryFile());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // It starts this copy's program on the Mac root it runs on.
        QVERIFY(text.contains(
            "Exec=\"/usr/bin/env\" \"DOVREL_SYSTEM_ROOT=" + QFile::encodeName(root.path()) + "\" \""
            + QFile::encodeName(platform::Bundle::main().executablePath()) + "\"\n"));
        QCOMPARE(platform::Defaults::standard().stringForKey("BAutoLogin"), QStringLiteral("YES"));

        // Switching on again (off, on without the action in between) writes the entry once more.
        box->setChecked(false);
        toggle(box);
        const auto ours = [] {
            int n = 0;
            for (const LoginItems::Item &item : LoginItems::snapshot())
                n += item.resolvedPath == platform::Bundle::main().bundlePath();
            return n;
        };
        QCOMPARE(ours(), 1);

        toggle(box);
        QVERIFY(!box->isChecked());
        QVERIFY(!QFile::exists(entryFile()));
        QVERIFY(QFile::exists(otherCopy));
        QVERIFY(QFile::exists(malformed));
        QCOMPARE(platform::Defaults::standard().stringForKey("BAutoLogin"), QStringLiteral("NO"));

        // Off with no entry present removes nothing and stores NO.
        box->setChecked(true);
        toggle(box);
        QCOMPARE(LoginItems::snapshot().size(), 2);
        QCOMPARE(platform::Defaults::standard().stringForKey("BAutoLogin"), QStringLiteral("NO"));
    }

    // The entry starts this copy's program with the Mac root it runs on, quoted so that the root
    // arrives as it is; a copy without a root of its own is started without one.
    void entryCarriesTheMacRoot_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no root of its own") << QString();
        QTest::newRow("plain") << "mac";
        QTest::newRow("blanks, quotes, dollar, percent, backslash") << "a b \"c\" $HOME %u \\d `e`";
    }

    void entryCarriesTheMacRoot()
    {
        QFETCH(QString, folder);
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        if (folder.isNull())
            qunsetenv("DOVREL_SYSTEM_ROOT");
        else
            qputenv("DOVREL_SYSTEM_ROOT", QFile::encodeName(root.makeFolder(folder)));
        const QString macRoot = platform::systemRoot();
        toggle(harness.app()->autoLunchBtn);
        QFile entry(entryFile());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The Exec line as a desktop reads it: the string's escapes undone, then the arguments.
        QString exec;
        for (const QByteArray &line : entry.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                exec = QString::fromUtf8(line.mid(5))
                           .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        const QString program = platform::Bundle::main().executablePath();
        const QStringList expected = macRoot.isEmpty()
            ? QStringList { program }
            : QStringList { QStringLiteral("/usr/bin/env"),
                  QStringLiteral("DOVREL_SYSTEM_ROOT=") + macRoot, program };
        QCOMPARE(platform::argumentsOfDesktopEntryExec(exec), expected);
        QCOMPARE(platform::programOfDesktopEntryExec(exec), program);
        // Still this copy's own entry: switching off removes it.
        toggle(harness.app()->autoLunchBtn);
        QVERIFY(!QFile::exists(entryFile()));
    }

    // Another copy's entry under the usual name is left byte for byte, switching on and off;
    // this copy's own entry comes and goes under a name of its own.
    void anotherCopysEntryIsLeftAsItIs()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        const QByteArray theirs = "[Desktop Entry]\nType=Application\nName=Dovrel\n"
                                  "Exec=\"/opt/Other/Dovrel.app/Contents/MacOS/Dovrel\"\n"
                                  "X-GNOME-Autostart-enabled=true\n";
        const QString theirPath = writeEntry(QStringLiteral("com.Quarnix.Dovrel.desktop"), theirs);
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const auto ours = [] {
            QStringList paths;
            for (const LoginItems::Item &item : LoginItems::snapshot()) {
                if (item.resolvedPath == platform::Bundle::main().bundlePath())
                    paths << item.entryPath;
            }
            return paths;
        };

        toggle(app->autoLunchBtn);
        QCOMPARE(contents(theirPath), theirs);
        QCOMPARE(
            ours(), QStringList(LoginItems::autostartFolder() + "/com.Quarnix.Dovrel-2.desktop"));

        toggle(app->autoLunchBtn);
        QCOMPARE(contents(theirPath), theirs);
        QVERIFY(ours().isEmpty());
        QCOMPARE(LoginItems::snapshot().size(), 1);
    }

    // Both boxes show the stored choice: ticking one moves the other at once, and the next start
    // shows both as stored.
    void bothBoxesShowTheStoredChoice_data()
    {
        QTest::addColumn<bool>("popoverFirst");
        QTest::newRow("popover box, then the preferences box") << true;
        QTest::newRow("preferences box, then the popover box") << false;
    }

    void bothBoxesShowTheStoredChoice()
    {
        QFETCH(bool, popoverFirst);
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        const auto boxes = [&harness] {
            AppDelegate *app = harness.app();
            return std::pair { app->autoLunchBtn, app->thePopViewController->autoLunchBtn };
        };
        auto [first, second] = boxes();
        if (!popoverFirst)
            std::swap(first, second);
        QVERIFY(!first->isChecked() && !second->isChecked());

        toggle(first);
        QVERIFY(QFile::exists(entryFile()));
        QVERIFY(first->isChecked() && second->isChecked());
        harness.quit();
        QVERIFY(harness.launch());
        QVERIFY(boxes().first->isChecked() && boxes().second->isChecked());

        std::tie(first, second) = boxes();
        if (!popoverFirst)
            std::swap(first, second);
        toggle(second);
        QVERIFY(!QFile::exists(entryFile()));
        QVERIFY(!first->isChecked() && !second->isChecked());
        QCOMPARE(platform::Defaults::standard().stringForKey("BAutoLogin"), QStringLiteral("NO"));
        harness.quit();
        QVERIFY(harness.launch());
        QVERIFY(!boxes().first->isChecked() && !boxes().second->isChecked());
    }
};

DOVREL_TEST_MAIN(TestStartAtLogin)
#include "TestStartAtLogin.moc"
