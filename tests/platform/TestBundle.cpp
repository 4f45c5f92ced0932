#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Bundle.h"
#include "tests/support/TestEnvironment.h"

using platform::Bundle;

class TestBundle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainBundleIsTheBuiltApp();
    void pathForResourceFindsFilesOnly_data();
    void pathForResourceFindsFilesOnly();
    void bundleWithoutInfoPlistHasNoInfo();

private:
    QTemporaryDir m_fixture;
};

void TestBundle::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    for (const char *file :
        { "Contents/Resources/image.png", "Contents/Resources/en.lproj/Menu.strings",
            "Contents/Resources/ui/Main.ui", "Contents/Resources/noextension" }) {
        const QString path = m_fixture.filePath(QString::fromLatin1(file));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
}

void TestBundle::mainBundleIsTheBuiltApp()
{
    const Bundle &bundle = Bundle::main();
    QCOMPARE(bundle.bundlePath(), QDir::cleanPath(QStringLiteral(DOVREL_TEST_BUNDLE)));
    QCOMPARE(bundle.bundleIdentifier(), QStringLiteral("com.Quarnix.Dovrel"));
    QCOMPARE(
        bundle.executablePath(), bundle.bundlePath() + QStringLiteral("/Contents/MacOS/Dovrel"));
    QCOMPARE(bundle.resourcePath(), bundle.bundlePath() + QStringLiteral("/Contents/Resources"));
    QCOMPARE(bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundlePackageType")).toString(),
        QStringLiteral("APPL"));
}

void TestBundle::pathForResourceFindsFilesOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("found"); // relative to Resources; empty for none

    QTest::newRow("name and type") << "image"
                                   << "png"
                                   << "image.png";
    QTest::newRow("type with dot") << "image"
                                   << ".png"
                                   << "image.png";
    QTest::newRow("extension in the name") << "image.png"
                                           << ""
                                           << "image.png";
    QTest::newRow("no extension") << "noextension"
                                  << ""
                                  << "noextension";
    QTest::newRow("in a language folder") << "Menu"
                                          << "strings"
                                          << "en.lproj/Menu.strings";
    QTest::newRow("in a subfolder") << "ui/Main"
                                    << "ui"
                                    << "ui/Main.ui";
    QTest::newRow("missing") << "image"
                             << "jpg"
                             << "";
    QTest::newRow("a folder is no resource") << "ui"
                                             << ""
                                             << "";
    QTest::newRow("empty name") << ""
                                << ""
                                << "";
}

void TestBundle::pathForResourceFindsFilesOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, found);
    const Bundle bundle(m_fixture.path());
    const QString path = bundle.pathForResource(name, type);
    if (found.isEmpty())
        QVERIFY2(path.isNull(), qPrintable(path));
    else
        QCOMPARE(path, bundle.resourcePath() + QLatin1Char('/') + found);
}

void TestBundle::bundleWithoutInfoPlistHasNoInfo()
{
    const Bundle bundle(m_fixture.path());
    QVERIFY(bundle.infoDictionary().isEmpty());
    QVERIFY(bundle.bundleIdentifier().isEmpty());
    QVERIFY(bundle.executablePath().isNull());
}

DOVREL_TEST_MAIN(TestBundle)
#include "TestBundle.moc"
