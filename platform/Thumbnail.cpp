#include "platform/Thumbnail.h"

#include <cmath>

#include <sys/stat.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"
#include "platform/Workspace.h"

namespace platform {

namespace {

QSize pixelSize(const QSizeF &size)
{
    return QSize(
        std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
}

// Whether a read at a scaled size would give wrong pixels: Qt's readers scale a 1-bit picture
// without its colour table (a red bilevel PNG comes out black). Such a picture is small whole.
bool scaledReadLosesColours(const QImageReader &reader)
{
    const QImage::Format format = reader.imageFormat();
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

QImage scaledWhole(QImage whole, const QSize &pixels)
{
    if (whole.isNull())
        return whole;
    if (whole.depth() == 1)
        whole = whole.convertToFormat(QImage::Format_ARGB32);
    return whole.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<SizedImage> readFrom(
    QFile *file, const QString &path, const std::function<QSizeF(const QSizeF &)> &shownSize)
{
    // The contents decide the format; the name's extension only where they cannot (TGA, ...).
    QByteArray format = QImageReader::imageFormat(file);
    if (format.isEmpty())
        format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(file, format);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (!stored.isValid() || scaledReadLosesColours(reader)) {
        // A reader that cannot tell the size before decoding, or a 1-bit picture: decode whole,
        // then scale.
        QImage whole = reader.read();
        if (whole.isNull())
            return std::nullopt;
        const QSizeF shown = shownSize(QSizeF(whole.size()));
        return SizedImage { scaledWhole(std::move(whole), pixelSize(shown)), shown };
    }
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSizeF shown = shownSize(QSizeF(turned ? stored.transposed() : stored));
    const QSize pixels = pixelSize(shown);
    // The scaled size applies before the orientation is.
    reader.setScaledSize(turned ? pixels.transposed() : pixels);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return SizedImage { std::move(image), shown };
}

QString cacheHome()
{
    const QString configured = decodePath(qgetenv("XDG_CACHE_HOME"));
    if (configured.startsWith(QLatin1Char('/')))
        return configured;
    return decodePath(qgetenv("HOME")) + QStringLiteral("/.cache");
}

// The text chunks (tEXt, and uncompressed iTXt) before a PNG's image data, keyword to text.
// Malformed input ends the walk; nothing is read past the bytes given.
QHash<QByteArray, QByteArray> pngTexts(const QByteArray &png)
{
    QHash<QByteArray, QByteArray> texts;
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return texts;
    qsizetype at = signature.size();
    while (at + 8 <= png.size()) {
        const auto *head = reinterpret_cast<const uchar *>(png.constData() + at);
        const quint32 length = quint32(head[0]) << 24 | quint32(head[1]) << 16
            | quint32(head[2]) << 8 | quint32(head[3]);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT" || length > quint32(png.size() - at - 8))
            break;
        const QByteArray data = png.mid(at + 8, qsizetype(length));
        const qsizetype nul = data.indexOf('\0');
        if (nul > 0 && type == "tEXt") {
            texts.insert(data.left(nul), data.mid(nul + 1));
        } else if (nul > 0 && type == "iTXt" && nul + 2 < data.size() && data.at(nul + 1) == 0) {
            // keyword, compression flag and method, language tag, translated keyword, text
            const qsizetype language = data.indexOf('\0', nul + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated >= 0)
                texts.insert(data.left(nul), data.mid(translated + 1));
        }
        at += 12 + qsizetype(length);
    }
    return texts;
}

// The cached thumbnail when it is a regular file still describing the file as it is now.
QImage cachedThumbnail(const QString &cacheFile, const QByteArray &uri, const struct stat &original,
    const QSizeF &maxSize)
{
    const std::optional<QByteArray> contents
        = FileManager::defaultManager().contentsOfRegularFileAtPath(cacheFile, 16 << 20);
    if (!contents)
        return {};
    QByteArray png = *contents;
    const QHash<QByteArray, QByteArray> texts = pngTexts(png);
    if (texts.value("Thumb::MTime") != QByteArray::number(qint64(original.st_mtime)))
        return {};
    const QByteArray recordedURI = texts.value("Thumb::URI");
    if (!recordedURI.isEmpty() && recordedURI != uri)
        return {};
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize stored = reader.size();
    if (!stored.isValid())
        return reader.read();
    const QSizeF fitting = sizeFittingInto(QSizeF(stored), maxSize);
    if (fitting == QSizeF(stored))
        return reader.read();
    if (scaledReadLosesColours(reader))
        return scaledWhole(reader.read(), pixelSize(fitting));
    reader.setScaledSize(pixelSize(fitting));
    return reader.read();
}

QImage iconImage(const QIcon &icon, int size)
{
    if (icon.isNull())
        return {};
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    if (pixmap.isNull())
        return {};
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF drawn = pixmap.deviceIndependentSize();
    drawn.scale(size, size, Qt::KeepAspectRatio);
    painter.drawPixmap(
        QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn), pixmap,
        QRectF(pixmap.rect()));
    return canvas;
}

} // namespace

std::optional<SizedImage> readPicture(
    const QString &path, const std::function<QSizeF(const QSizeF &)> &shownSize)
{
    const std::unique_ptr<QFile> file
        = FileManager::defaultManager().openRegularFileForReading(path);
    if (!file)
        return std::nullopt;
    return readFrom(file.get(), path, shownSize);
}

QSizeF sizeFittingInto(const QSizeF &size, const QSizeF &bounds)
{
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio);
}

QImage thumbnailImage(const QString &path, const QSizeF &maxSize, bool iconMode)
{
    Q_UNUSED(iconMode);
    if (path.isEmpty() || maxSize.isEmpty())
        return {};
    if (const auto picture = readPicture(
            path, [&maxSize](const QSizeF &size) { return sizeFittingInto(size, maxSize); }))
        return picture->image;

    struct stat original
    {
    };
    if (!isSystemPath(path) || ::stat(encodePath(path).constData(), &original) != 0)
        return {};
    // The smallest cached size that is large enough first, then the larger of the others.
    struct Flavour
    {
        const char *name;
        qreal edge;
    };
    static const Flavour flavours[]
        = { { "normal", 128 }, { "large", 256 }, { "x-large", 512 }, { "xx-large", 1024 } };
    const qreal wanted = std::max(maxSize.width(), maxSize.height());
    std::vector<const Flavour *> order;
    for (const Flavour &flavour : flavours) {
        if (flavour.edge >= wanted)
            order.push_back(&flavour);
    }
    for (auto it = std::rbegin(flavours); it != std::rend(flavours); ++it) {
        if (it->edge < wanted)
            order.push_back(&*it);
    }
    const QByteArray uri = thumbnailURIForPath(path);
    for (const Flavour *flavour : order) {
        QImage image = cachedThumbnail(
            thumbnailCachePath(path, QLatin1String(flavour->name)), uri, original, maxSize);
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage fileIconImage(const QString &path, int size)
{
    // One drawing per kind of item and size: items of a kind share their icon.
    static QHash<QPair<qint64, int>, QImage> drawn;
    const QIcon icon = Workspace::shared().iconForFile(path);
    const QPair<qint64, int> key(icon.cacheKey(), size);
    auto known = drawn.constFind(key);
    if (known != drawn.constEnd())
        return *known;
    return *drawn.insert(key, iconImage(icon, size));
}

QByteArray thumbnailURIForPath(const QString &path)
{
    // RFC 2396: a path segment keeps the unreserved marks and ":@&=+$," unescaped.
    const QByteArray absolute = encodePath(
        path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path);
    return QByteArrayLiteral("file://") + absolute.toPercentEncoding("/!~*'():@&=+$,");
}

QString thumbnailCachePath(const QString &path, const QString &flavour)
{
    const QByteArray digest
        = QCryptographicHash::hash(thumbnailURIForPath(path), QCryptographicHash::Md5).toHex();
    return cacheHome() + QStringLiteral("/thumbnails/") + flavour + QLatin1Char('/')
        + QString::fromLatin1(digest) + QStringLiteral(".png");
}

} // namespace platform
