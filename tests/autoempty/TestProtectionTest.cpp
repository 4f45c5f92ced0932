#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "autoempty/ProtectionTest.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TempMacRoot;

class TestProtectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void protectionTest_data();
    void protectionTest();
    void normalisationAndLinkPairs_data();
    void normalisationAndLinkPairs();
    void entryThatCannotBeJudgedIsHeld_data();
    void entryThatCannotBeJudgedIsHeld();
    void storedFormsOfAList_data();
    void storedFormsOfAList();
};

void TestProtectionTest::protectionTest_data()
{
    QTest::addColumn<QString>("item"); // created in the Trash; "" creates nothing
    QTest::addColumn<QString>("kind"); // "file", "folder", "dangling link" or "missing"
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("isProtected");

    const QStringList none;
    QTest::newRow("JPG protects a.jpg") << "a.jpg"
                                        << "file"
                                        << "--" << QStringList { "JPG" } << none << true;
    QTest::newRow("JPG protects b.Jpg") << "b.Jpg"
                                        << "file"
                                        << "--" << QStringList { "JPG" } << none << true;
    QTest::newRow("jpg leaves a.jpeg") << "a.jpeg"
                                       << "file"
                                       << "--" << QStringList { "jpg" } << none << false;
    QTest::newRow("only the last extension counts")
        << "a.jpg.zip"
        << "file"
        << "--" << QStringList { "jpg" } << none << false;
    // An entry is read without the blanks around it and without a leading "*." or ".".
    for (const char *entry : { "pdf", ".pdf", " PDF ", "*.pdf", "\t*.Pdf" })
        QTest::addRow("entry \"%s\" protects doc.pdf", entry)
            << "doc.pdf"
            << "file"
            << "--" << QStringList { entry } << none << true;
    QTest::newRow("entry \"\" leaves doc.pdf") << "doc.pdf"
                                               << "file"
                                               << "--" << QStringList { "" } << none << false;
    QTest::newRow("entry \"..pdf\" leaves doc.pdf")
        << "doc.pdf"
        << "file"
        << "--" << QStringList { "..pdf" } << none << false;
    QTest::newRow("entry \" pdf\" still protects what it named as typed")
        << "odd. pdf"
        << "file"
        << "--" << QStringList { " pdf" } << none << true;
    QTest::newRow("empty entry: file without extension")
        << "README"
        << "file"
        << "--" << QStringList { "" } << none << true;
    QTest::newRow("empty entry: folder without extension")
        << "Project"
        << "folder"
        << "--" << QStringList { "" } << none << true;
    QTest::newRow("empty entry: name ending in a dot")
        << "draft."
        << "file"
        << "--" << QStringList { "" } << none << true;
    QTest::newRow("empty entry leaves a.txt") << "a.txt"
                                              << "file"
                                              << "--" << QStringList { "" } << none << false;
    QTest::newRow("letters beyond ASCII do not fold")
        << "a.\u00c9"
        << "file"
        << "--" << QStringList { "\u00e9" } << none << false;
    QTest::newRow("folder entry in another letter case")
        << "report.txt"
        << "file"
        << "/Users/me/Documents/Work/report.txt" << none << QStringList { "/users/ME/documents" }
        << true;
    QTest::newRow("folder entry is plain containment")
        << "notes"
        << "file"
        << "/Users/me/Doc2/notes" << none << QStringList { "/Users/me/Doc" } << true;
    QTest::newRow("folder entry elsewhere")
        << "notes"
        << "file"
        << "/Users/me/Desktop/notes" << none << QStringList { "/Users/me/Doc" } << false;
    QTest::newRow("no put-back location: folders cannot protect")
        << "notes"
        << "file"
        << "--" << none << QStringList { "-" } << false;
    QTest::newRow("an empty folder entry contains nowhere")
        << "notes"
        << "file"
        << "/Users/me/notes" << none << QStringList { "" } << false;
    QTest::newRow("a vanished item is not protected")
        << "gone.jpg"
        << "missing"
        << "--" << QStringList { "jpg" } << none << false;
    QTest::newRow("a dangling link is not protected")
        << "link.jpg"
        << "dangling link"
        << "--" << QStringList { "jpg" } << none << false;
    QTest::newRow("both lists match") << "a.jpg"
                                      << "file"
                                      << "/Users/me/Pictures/a.jpg" << QStringList { "jpg" }
                                      << QStringList { "/Users/me/Pictures" } << true;
}

void TestProtectionTest::protectionTest()
{
    QFETCH(QString, item);
    QFETCH(QString, kind);
    QFETCH(QString, location);
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, folders);
    QFETCH(bool, isProtected);

    TempMacRoot root;
    const QString path = root.trashPath() + QLatin1Char('/') + item;
    if (kind == QLatin1String("file"))
        root.writeFile(path.mid(root.path().size() + 1), "x");
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside.txt")));
    else if (kind == QLatin1String("dangling link"))
        QVERIFY(QFile::link(root.path() + QStringLiteral("/nowhere"), path));

    QCOMPARE(isProtectedTrashEntry(path, location, { extensions, folders, {} }), isProtected);
    QCOMPARE(protectionOfTrashEntry(path, location, { extensions, folders, {} }, true),
        isProtected ? Protection::Protected : Protection::Free);
}

void TestProtectionTest::normalisationAndLinkPairs_data()
{
    // "<root>" stands for the system root. The root holds Users/me/Work, Users/me/Résumé
    // (composed), the links Users/me/WorkLink -> Work and Users/me/Deep -> WorkLink, and
    // Users/me/Loop, a link to itself.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("isProtected");
    const QStringList none;
    const QString nfc = QStringLiteral("R\u00e9sum\u00e9");
    const QString nfd = QStringLiteral("Re\u0301sume\u0301");
    QTest::newRow("record's folder decomposed, entry composed")
        << "cv.txt"
        << "<root>/Users/me/" + nfd + "/cv.txt" << none << QStringList { "<root>/Users/me/" + nfc }
        << true;
    QTest::newRow("record's folder composed, entry decomposed")
        << "cv.txt"
        << "<root>/Users/me/" + nfc + "/cv.txt" << none << QStringList { "<root>/Users/me/" + nfd }
        << true;
    QTest::newRow("decomposed, in another letter case")
        << "cv.txt"
        << "<root>/users/me/" + nfd.toUpper() + "/cv.txt" << none
        << QStringList { "<root>/Users/me/" + nfc } << true;
    QTest::newRow("extension decomposed, entry composed")
        << "note.me\u0301mo"
        << "--" << QStringList { "m\u00e9mo" } << none << true;
    QTest::newRow("extension composed, entry decomposed")
        << "note.m\u00e9mo"
        << "--" << QStringList { ".me\u0301mo" } << none << true;
    QTest::newRow("a different accent stays different")
        << "note.m\u00e8mo"
        << "--" << QStringList { "m\u00e9mo" } << none << false;
    QTest::newRow("entry through a link") << "report.txt"
                                          << "<root>/Users/me/Work/report.txt" << none
                                          << QStringList { "<root>/Users/me/WorkLink" } << true;
    QTest::newRow("entry through two links") << "report.txt"
                                             << "<root>/Users/me/Work/report.txt" << none
                                             << QStringList { "<root>/Users/me/Deep" } << true;
    QTest::newRow("the link's own path counts too")
        << "report.txt"
        << "<root>/Users/me/WorkLink/report.txt" << none
        << QStringList { "<root>/Users/me/WorkLink" } << true;
    QTest::newRow("a link loop protects only as stored")
        << "report.txt"
        << "<root>/Users/me/Work/report.txt" << none << QStringList { "<root>/Users/me/Loop" }
        << false;
    QTest::newRow("a missing folder protects as stored")
        << "report.txt"
        << "<root>/Users/me/Gone/report.txt" << none << QStringList { "<root>/Users/me/Gone" }
        << true;
}

void TestProtectionTest::normalisationAndLinkPairs()
{
    QFETCH(QString, item);
    QFETCH(QString, location);
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, folders);
    QFETCH(bool, isProtected);
    TempMacRoot root;
    root.makeFolder(QStringLiteral("Users/me/Work"));
    root.makeFolder(QStringLiteral("Users/me/R\u00e9sum\u00e9"));
    const QString me = root.path() + QStringLiteral("/Users/me/");
    QVERIFY(QFile::link(QStringLiteral("Work"), me + "WorkLink"));
    QVERIFY(QFile::link(QStringLiteral("WorkLink"), me + "Deep"));
    QVERIFY(QFile::link(me + "Loop", me + "Loop"));
    const QString path = root.writeFile(
        root.trashPath().mid(root.path().size() + 1) + QLatin1Char('/') + item, "x");
    location.replace(QStringLiteral("<root>"), root.path());
    folders.replaceInStrings(QStringLiteral("<root>"), root.path());
    QCOMPARE(isProtectedTrashEntry(path, location, { extensions, folders, {} }), isProtected);
}

void TestProtectionTest::entryThatCannotBeJudgedIsHeld_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<bool>("recordsWhole");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<Protection>("protection");
    const QStringList pdf { "pdf" };
    const QStringList none;
    const QStringList folders { "FileLocationData" };
    const QString documents = "/Users/me/Documents/a.txt";
    QTest::newRow("records whole, no location")
        << "--" << pdf << none << true << true << Protection::Free;
    QTest::newRow("records unread, no location")
        << "--" << pdf << none << false << true << Protection::HeldForUnreadableRecords;
    QTest::newRow("records unread, a location")
        << documents << pdf << none << false << true << Protection::Free;
    QTest::newRow("records unread, no list entry")
        << "--" << none << none << false << true << Protection::Free;
    QTest::newRow("records unread, a match is still a match")
        << "--" << QStringList { "txt" } << none << false << true << Protection::Protected;
    QTest::newRow("a list unread holds every item")
        << documents << none << folders << true << true << Protection::HeldForUnreadableLists;
    QTest::newRow("a list unread, the records too")
        << "--" << pdf << folders << false << true << Protection::HeldForUnreadableLists;
    QTest::newRow("nothing there, nothing held")
        << "--" << pdf << folders << false << false << Protection::Free;
}

void TestProtectionTest::entryThatCannotBeJudgedIsHeld()
{
    QFETCH(QString, location);
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, unreadable);
    QFETCH(bool, recordsWhole);
    QFETCH(bool, exists);
    QFETCH(Protection, protection);
    TempMacRoot root;
    const QString path = root.trashPath() + QStringLiteral("/a.txt");
    if (exists)
        root.writeFile(path.mid(root.path().size() + 1), "x");
    QCOMPARE(protectionOfTrashEntry(path, location, { extensions, {}, unreadable }, recordsWhole),
        protection);
}

void TestProtectionTest::storedFormsOfAList_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("otherForm");
    QTest::newRow("a list of texts")
        << QVariant(QStringList { "pdf", "" }) << QStringList { "pdf", "" } << true << "";
    QTest::newRow("an empty list") << QVariant(QVariantList()) << QStringList() << true << "";
    QTest::newRow("a text is one entry")
        << QVariant(QString("pdf")) << QStringList { "pdf" } << true << "a text";
    QTest::newRow("a list with a number")
        << QVariant(QVariantList { "pdf", 7, "zip" }) << QStringList { "pdf", "zip" } << false
        << "a list holding other things than texts";
    QTest::newRow("data") << QVariant(QByteArray("pdf")) << QStringList() << false << "data";
    QTest::newRow("a dictionary") << QVariant(QVariantMap { { "pdf", true } }) << QStringList()
                                  << false << "a dictionary";
    QTest::newRow("a number") << QVariant::fromValue<quint64>(3) << QStringList() << false
                              << "a number";
    QTest::newRow("a yes/no value") << QVariant(true) << QStringList() << false << "a yes/no value";
}

void TestProtectionTest::storedFormsOfAList()
{
    QFETCH(QVariant, value);
    QFETCH(QStringList, entries);
    QFETCH(bool, readable);
    QFETCH(QString, otherForm);
    const std::optional<StoredProtectionList> list = readStoredProtectionList(value);
    QVERIFY(list.has_value());
    QCOMPARE(list->entries, entries);
    QCOMPARE(list->readable, readable);
    QCOMPARE(list->otherForm, otherForm);
    QVERIFY(!readStoredProtectionList(QVariant()).has_value());
}

DOVREL_TEST_MAIN(TestProtectionTest)
#include "TestProtectionTest.moc"
