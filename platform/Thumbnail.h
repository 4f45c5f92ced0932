#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// An image and the size it is shown at, in points. Pictures are decoded at that size (rounded to
// whole pixels), so `size` keeps the exact value a layout rule gave while the pixels stay few.
struct SizedImage
{
    QImage image;
    QSizeF size;

    bool isNull() const { return image.isNull(); }
};

// Reads the picture at path (a regular file, or a link to one; nothing else is ever opened).
// shownSize gets the picture's own size, its orientation applied, and answers the size it is
// shown at; the picture is decoded at that size, not whole. Nothing when no image reader
// understands the file. Any thread.
std::optional<SizedImage> readPicture(
    const QString &path, const std::function<QSizeF(const QSizeF &)> &shownSize);

// The size that fits `size` into `bounds` with its aspect kept, never larger than `size`.
QSizeF sizeFittingInto(const QSizeF &size, const QSizeF &bounds);

// The stand-in for Quick Look's thumbnail: a picture of the file no larger than maxSize, or null.
// A picture that an image reader understands gives itself, decoded at the fitting size; any other
// file the desktop's shared thumbnail cache (the freedesktop Thumbnail Managing Standard) when it
// holds a thumbnail whose Thumb::MTime (and Thumb::URI, when given) still matches the file. The
// icon flag asks for the thumbnail drawn as an icon; this platform draws no frame, so it changes
// nothing. Any thread.
QImage thumbnailImage(const QString &path, const QSizeF &maxSize, bool iconMode);

// The workspace's icon for the file (its MIME type's icon from the icon theme), drawn `size` by
// `size` pixels. Main thread only.
QImage fileIconImage(const QString &path, int size);

// The URI that names a file in the thumbnail cache ("file:///home/me/a%20b.png") and the cache
// file of one size ("normal", "large", "x-large", "xx-large") for it, under $XDG_CACHE_HOME
// (default ~/.cache).
QByteArray thumbnailURIForPath(const QString &path);
QString thumbnailCachePath(const QString &path, const QString &flavour);

} // namespace platform
