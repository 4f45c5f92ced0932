#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/LoginItems.h"
#include "platform/PropertyList.h"
#include "tests/support/TestEnvironment.h"

using platform::LoginItems;

namespace {

// A bundle folder with an Info.plist naming its identifier and program.
QString makeBundle(const QString &path)
{
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    platform::writePropertyListFile(path + QStringLiteral("/Contents/Info.plist"),
        QVariantMap { { "CFBundleIdentifier", "com.Quarnix.Dovrel" },
            { "CFBundleExecutable", "Dovrel" }, { "CFBundleName", "Dovrel" } });
    return path;
}

} // namespace

class TestLoginItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    }

    // The Exec value names the program as the desktop-entry format quotes it, and reading it back
    // gives the same path.
    void execValueRoundTrips_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/Dovrel.app/Contents/MacOS/Dovrel"
                               << "\"/opt/Dovrel.app/Contents/MacOS/Dovrel\"";
        QTest::newRow("blanks") << "/home/me/My Apps/Dovrel.app/Contents/MacOS/Dovrel"
                                << "\"/home/me/My Apps/Dovrel.app/Contents/MacOS/Dovrel\"";
        QTest::newRow("non-ASCII letters")
            << QString::fromUtf8("/home/jos\u00e9/\u00dcbung/Dovrel")
            << QString::fromUtf8("\"/home/jos\u00e9/\u00dcbung/Dovrel\"");
        QTest::newRow("quote, dollar, backtick, percent") << "/x/a\"b$c`d%e"
                                                          << "\"/x/a\\\\\"b\\\\$c\\\\`d%%e\"";
        QTest::newRow("backslash") << "/x/a\\b"
                                   << "\"/x/a\\\\\\\\b\"";
        QTest::newRow("newline") << "/x/a\nb"
                                 << "\"/x/a\\nb\"";
    }

    void execValueRoundTrips()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(platform::desktopEntryExecValue(program), exec);
    }

    void brokenExecValuesNameNoProgram_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("no closing quote") << "\"/opt/Dovrel"
                                          << "";
        QTest::newRow("escape at the end") << "\"/opt/Dovrel\\"
                                           << "";
        QTest::newRow("unquoted with arguments") << "/usr/bin/tool --flag"
                                                 << "/usr/bin/tool";
        QTest::newRow("quoted with arguments") << "\"/opt/a b/tool\" %U"
                                               << "/opt/a b/tool";
        QTest::newRow("through env with variables")
            << "\"/usr/bin/env\" \"DOVREL_SYSTEM_ROOT=/a b\" X=1 \"/opt/Dovrel\" --flag"
            << "/opt/Dovrel";
        QTest::newRow("through env without variables") << "env /opt/Dovrel"
                                                       << "/opt/Dovrel";
        QTest::newRow("env alone") << "/usr/bin/env A=1"
                                   << "";
        QTest::newRow("not an env") << "/usr/bin/envoy A=1"
                                    << "/usr/bin/envoy";
    }

    // Variables go to the program through env; one that a desktop entry cannot carry, or that env
    // would not take as a variable, refuses the entry.
    void environmentIsWrittenOrRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("written");
        QTest::newRow("a root") << "DOVREL_SYSTEM_ROOT"
                                << "/srv/mac root" << true;
        QTest::newRow("an empty value") << "EMPTY"
                                        << "" << true;
        QTest::newRow("a name with a digit first") << "1ROOT"
                                                   << "/x" << false;
        QTest::newRow("a name with =") << "A=B"
                                       << "/x" << false;
        QTest::newRow("a name with a blank") << "A B"
                                             << "/x" << false;
        QTest::newRow("a byte that is no UTF-8")
            << "ROOT" << QStringLiteral("/x") + QChar(0xDC80 + 0xE9) << false;
    }

    void environmentIsWrittenOrRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString bundle = makeBundle(dir.path() + "/Dovrel.app");
        QCOMPARE(LoginItems::insertBundle(bundle, { { name, value } }), written);
        const QList<LoginItems::Item> items = LoginItems::snapshot();
        QCOMPARE(items.size(), written ? 1 : 0);
        if (written)
            QCOMPARE(items.first().resolvedPath, bundle);
    }

    void brokenExecValuesNameNoProgram()
    {
        QFETCH(QString, exec);
        QFETCH(QString, program);
        QCOMPARE(platform::programOfDesktopEntryExec(exec), program);
    }

    // A bundle at an awkward path is written once, read back as that bundle, and removed.
    void insertedBundleResolvesToItsPath_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("plain") << "Apps";
        QTest::newRow("blanks and non-ASCII") << QString::fromUtf8("My \u00c4pps \u65e5\u672c");
        QTest::newRow("quote, dollar, percent, backslash") << "a\"b$c%d\\e`f";
    }

    void insertedBundleResolvesToItsPath()
    {
        QFETCH(QString, folderName);
        QTemporaryDir dir;
        const QString bundle = makeBundle(dir.path() + '/' + folderName + "/Dovrel.app");
        QVERIFY(LoginItems::insertBundle(bundle));
        QVERIFY(LoginItems::insertBundle(bundle));
        const QList<LoginItems::Item> items = LoginItems::snapshot();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().entryPath,
            LoginItems::autostartFolder() + QStringLiteral("/com.Quarnix.Dovrel.desktop"));
        QCOMPARE(items.first().resolvedPath, bundle);
        QVERIFY(LoginItems::removeItem(items.first()));
        QVERIFY(LoginItems::snapshot().isEmpty());
    }

    // An entry under the usual name that starts something else stays byte for byte; the bundle's
    // own goes under the next free name, once however often it is inserted.
    void takenNameIsLeftAndAnotherIsUsed_data()
    {
        QTest::addColumn<QByteArray>("usual");
        QTest::newRow("another copy of the program")
            << QByteArray("[Desktop Entry]\r\nType=Application\r\n# keep me\r\n"
                          "Exec=/opt/Other/Dovrel.app/Contents/MacOS/Dovrel --flag\r\n");
        QTest::newRow("an entry that cannot be resolved")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/Dovrel.app\n");
        QTest::newRow("a pipe") << QByteArray();
    }

    void takenNameIsLeftAndAnotherIsUsed()
    {
        QFETCH(QByteArray, usual);
        QTemporaryDir dir;
        const QString bundle = makeBundle(dir.path() + "/Dovrel.app");
        const QString folder = LoginItems::autostartFolder();
        QDir().mkpath(folder);
        const QString usualPath = folder + "/com.Quarnix.Dovrel.desktop";
        if (usual.isEmpty()) {
            QVERIFY(testsupport::makeFifo(usualPath));
        } else {
            QFile file(usualPath);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(usual) == usual.size());
        }
        QVERIFY(LoginItems::insertBundle(bundle));
        QVERIFY(LoginItems::insertBundle(bundle));

        QStringList ours;
        for (const LoginItems::Item &item : LoginItems::snapshot()) {
            if (item.resolvedPath == bundle)
                ours << item.entryPath;
        }
        QCOMPARE(ours, QStringList(folder + "/com.Quarnix.Dovrel-2.desktop"));
        QVERIFY(QFileInfo(usualPath).exists());
        if (!usual.isEmpty()) {
            QFile file(usualPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), usual);
        }
    }

    void entriesThatCannotBeResolvedAreListedWithoutAPath()
    {
        const QString folder = LoginItems::autostartFolder();
        QDir().mkpath(folder);
        auto write = [&folder](const char *name, const QByteArray &text) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write("a-no-exec.desktop", "[Desktop Entry]\nType=Application\n");
        write("b-exec-elsewhere.desktop", "[Other]\nExec=/x/Dovrel.app/Contents/MacOS/Dovrel\n");
        write("c-relative.desktop", "[Desktop Entry]\nExec=dovrel\n");
        write("d-other-program.desktop", "[Desktop Entry]\nExec=/usr/bin/tool --go\n");
        write("e-not-an-entry.txt", "[Desktop Entry]\nExec=/x\n");
        const QList<LoginItems::Item> items = LoginItems::snapshot();
        QCOMPARE(items.size(), 4);
        QVERIFY(items.at(0).resolvedPath.isEmpty());
        QVERIFY(items.at(1).resolvedPath.isEmpty());
        QVERIFY(items.at(2).resolvedPath.isEmpty());
        QCOMPARE(items.at(3).resolvedPath, QStringLiteral("/usr/bin/tool"));
    }

    void bundleWithoutIdentifierOrProgramIsNotInserted()
    {
        QTemporaryDir dir;
        QVERIFY(!LoginItems::insertBundle(dir.path() + QStringLiteral("/Missing.app")));
        QVERIFY(!QFileInfo::exists(LoginItems::autostartFolder()));
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

DOVREL_TEST_MAIN(TestLoginItems)
#include "TestLoginItems.moc"
