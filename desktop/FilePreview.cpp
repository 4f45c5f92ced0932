#include "desktop/FilePreview.h"

QSizeF previewPictureSize(const QSizeF &picture)
{
    const double w = picture.width();
    const double h = picture.height();
    if (w > h)
        return w > 370 ? QSizeF(370, h * 370 / w) : picture;
    return h > 270 ? QSizeF(w * 270 / h, 270) : picture;
}

std::optional<platform::SizedImage> previewThumbnail(
    const QString &path, const QSizeF &size, bool asIcon)
{
    if (path.isEmpty())
        return std::nullopt;
    QImage thumbnail = platform::thumbnailImage(path, size, asIcon);
    if (thumbnail.isNull())
        return std::nullopt;
    const QSizeF shown(thumbnail.size());
    return platform::SizedImage { std::move(thumbnail), shown };
}

std::optional<platform::SizedImage> previewIcon(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QImage icon = platform::fileIconImage(path, 270);
    if (icon.isNull())
        return std::nullopt;
    return platform::SizedImage { std::move(icon), QSizeF(270, 270) };
}

std::optional<platform::SizedImage> imageWithPreviewOfFileAtPath_ofSize_asIcon(
    const QString &path, const QSizeF &size, bool asIcon)
{
    if (auto thumbnail = previewThumbnail(path, size, asIcon))
        return thumbnail;
    return previewIcon(path);
}
