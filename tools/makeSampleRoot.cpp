// Makes a sample Mac root for trying Dovrel on a machine without /Users: a home with a Trash whose
// .DS_Store holds put-back records, a Desktop, Documents and Downloads with a few items, a volume
// with a trash of its own, and the system's version file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVariantMap>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "tests/support/DsStoreWriter.h"

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void writePicture(const QString &path, const QColor &color)
{
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(110, 40), 22, 22);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: makeSampleRoot ROOT\n");
        return 2;
    }
    const QString root = platform::decodePath(argv[1]);
    const QString login = platform::loginName();
    const QString home = root + QStringLiteral("/Users/") + login;
    const QString trash = home + QStringLiteral("/.Trash");
    const QString userFolder = QStringLiteral("Users/%1/").arg(login);

    writeFile(trash + QStringLiteral("/Quarterly report.txt"), QByteArray(2400, 'r'));
    writePicture(trash + QStringLiteral("/holiday photo.png"), QColor(70, 130, 180));
    writeFile(trash + QStringLiteral("/Old Project/main.c"), "int main(void) { return 0; }\n");
    writeFile(trash + QStringLiteral("/Old Project/README"), QByteArray(5000, 'p'));
    writeFile(trash + QStringLiteral("/Old Project/.hidden"), "x");
    writeFile(trash + QStringLiteral("/notes 10.51.04 AM.txt"), "remember the milk\n");
    writeFile(trash + QStringLiteral("/download.dmg"), QByteArray(64 * 1024, 'd'));
    // What real trashes hold too: a named pipe, a name written by another system in Latin-1 (not
    // UTF-8) and a link to a folder.
    const QByteArray trashBytes = platform::encodePath(trash);
    mkfifo(trashBytes + "/named pipe", 0644);
    if (FILE *latin = std::fopen(trashBytes + "/menu caf\xe9.txt", "wb")) {
        std::fputs("soupe du jour\n", latin);
        std::fclose(latin);
    }
    symlink("Old Project", trashBytes + "/link to Old Project");

    testsupport::DsStoreWriter records;
    records.addPutBack(
        QStringLiteral("Quarterly report.txt"), userFolder + QStringLiteral("Documents/"));
    records.addPutBack(
        QStringLiteral("holiday photo.png"), userFolder + QStringLiteral("Desktop/"));
    records.addPutBack(
        QStringLiteral("Old Project"), userFolder + QStringLiteral("Documents/Work/"));
    records.addPutBack(QStringLiteral("notes 10.51.04 AM.txt"),
        userFolder + QStringLiteral("Desktop/"), QStringLiteral("notes.txt"));
    records.add(QStringLiteral("."), "vSrn", testsupport::DsStoreValue::longValue(1));
    records.setNodeSize(512);
    records.writeFile(trash + QStringLiteral("/.DS_Store"));

    writeFile(home + QStringLiteral("/Desktop/todo.txt"), "tidy the desktop\n");
    writePicture(home + QStringLiteral("/Desktop/screenshot.png"), QColor(200, 90, 60));
    writeFile(home + QStringLiteral("/Desktop/archive.zip"), QByteArray(1200, 'z'));
    // More for the desktop tidy: pictures, documents, a folder, a hidden file that stays, and a
    // storage location ("Stash") whose storage folder already holds one of the Desktop's names.
    writePicture(home + QStringLiteral("/Desktop/sunset.jpg"), QColor(230, 140, 40));
    writePicture(home + QStringLiteral("/Desktop/IMG_0042.JPG"), QColor(40, 160, 90));
    writeFile(home + QStringLiteral("/Desktop/minutes.pdf"), "%PDF-1.4\n");
    writeFile(home + QStringLiteral("/Desktop/budget.xlsx"), QByteArray(800, 'x'));
    writeFile(home + QStringLiteral("/Desktop/Invoices/march.pdf"), "%PDF-1.4\n");
    writeFile(home + QStringLiteral("/Desktop/.DS_Store"), QByteArray(64, '\0'));
    writeFile(home + QStringLiteral("/Stash/com.Quarnix.Pellory/todo.txt"), "an older list\n");
    writeFile(home + QStringLiteral("/Documents/letter.txt"), "Dear reader,\n");
    QDir().mkpath(home + QStringLiteral("/Documents/Work"));
    writeFile(home + QStringLiteral("/Downloads/installer.pkg"), QByteArray(3000, 'i'));

    const QString volume = root + QStringLiteral("/Volumes/Backup");
    writeFile(volume + QStringLiteral("/.Trashes/501/old backup.zip"), QByteArray(9000, 'b'));
    writeFile(volume + QStringLiteral("/.Trashes/501/Photos 2019/beach.jpg"), QByteArray(700, 'j'));
    QDir().mkpath(volume + QStringLiteral("/.Trashes/502"));

    QVariantMap version;
    version.insert(QStringLiteral("ProductName"), QStringLiteral("Mac OS X"));
    version.insert(QStringLiteral("ProductVersion"), QStringLiteral("10.15.7"));
    QDir().mkpath(root + QStringLiteral("/System/Library/CoreServices"));
    platform::writePropertyListFile(
        root + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"), version);
    std::printf("Sample Mac root made at %s\n", qPrintable(root));
    return 0;
}
