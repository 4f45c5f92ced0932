#pragma once

#include <QSizeF>
#include <QString>

#include <optional>

#include "platform/Thumbnail.h"

// The size the file-info view shows a picture at: a wide picture wider than 370 becomes 370 wide,
// any other one higher than 270 becomes 270 high, the aspect kept; a smaller one keeps its size.
QSizeF previewPictureSize(const QSizeF &picture);

// A preview picture of the file (Quick Look's thumbnail, at most `size`, drawn as an icon when
// asIcon); without one the file's icon at 270 by 270 points, whatever size was asked. Nothing for
// an empty path, or when not even an icon can be had. Main thread only.
std::optional<platform::SizedImage> imageWithPreviewOfFileAtPath_ofSize_asIcon(
    const QString &path, const QSizeF &size, bool asIcon);

// Its two halves: the thumbnail alone (nothing without one; any thread), and the file's icon at
// 270 by 270 points that stands in for it (main thread).
std::optional<platform::SizedImage> previewThumbnail(
    const QString &path, const QSizeF &size, bool asIcon);
std::optional<platform::SizedImage> previewIcon(const QString &path);
