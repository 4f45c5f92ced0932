#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes a w x h picture in the format ("png", "jpg", ...), creating folders above it; false when
// it cannot be written. The picture has a gradient, so that a decoder has real work to do.
bool writePicture(const QString &path, int w, int h, const char *format = "png");

// Writes a JPEG whose pixels are stored w x h and whose EXIF orientation is `orientation`
// (6: shown turned a quarter clockwise, so it is seen h x w).
bool writeOrientedJpeg(const QString &path, int w, int h, int orientation);

} // namespace testsupport
