#include "platform/ImageView.h"

#include <QFileInfo>
#include <QPainter>

#include "platform/Bundle.h"

namespace platform {

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{ }

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageView::setImageScaling(Scaling scaling)
{
    m_scaling = scaling;
    update();
}

void ImageView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect target = rect();
    if (m_scaling == ScaleNone) {
        target = QRect(QPoint(0, 0), m_image.size());
        target.moveCenter(rect().center());
    } else if (m_scaling == ScaleProportionallyDown) {
        QSize size = m_image.size();
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), size);
        target.moveCenter(rect().center());
    }
    painter.drawImage(target, m_image);
}

QImage imageNamed(const QString &name)
{
    const QString resources = Bundle::main().resourcePath();
    // A name without an extension finds its PNG file, as named images are looked up by name.
    QStringList names { name };
    if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
        names.append(name + QStringLiteral(".png"));
    for (const QString &file : names) {
        for (const QString &folder : { QStringLiteral("/images/"), QStringLiteral("/") }) {
            const QString path = resources + folder + file;
            if (QFileInfo::exists(path)) {
                QImage image(path);
                if (!image.isNull())
                    return image;
            }
        }
    }
    return {};
}

} // namespace platform
