// Draws the application shell's images into a folder (resources/Dovrel/images): the status icon
// for the light and the dark appearance, the connect button's two states and the update window's
// foot strip. Run it by hand after changing the artwork:  build/tools/drawShellImages
// resources/Dovrel/images
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "tools/ImageTool.h"

namespace {

// A trash can with an arrow bending back: the status icon, 22 points square at twice the scale.
QImage statusIcon(const QColor &ink)
{
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2.0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4.5, 5.5), QPointF(17.5, 5.5)); // lid
    p.drawLine(QPointF(9.0, 3.5), QPointF(13.0, 3.5)); // handle
    QPainterPath can;
    can.moveTo(6.0, 7.5);
    can.lineTo(7.2, 19.0);
    can.lineTo(14.8, 19.0);
    can.lineTo(16.0, 7.5);
    p.drawPath(can);
    QPainterPath arrow; // the way back out of the can
    arrow.moveTo(13.0, 16.0);
    arrow.cubicTo(13.0, 11.0, 11.0, 10.0, 8.8, 10.0);
    p.drawPath(arrow);
    p.drawLine(QPointF(8.8, 10.0), QPointF(10.6, 8.4));
    p.drawLine(QPointF(8.8, 10.0), QPointF(10.6, 11.6));
    return image;
}

QImage connectButton(const QColor &fill)
{
    QImage image(160, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 159, 35), 8, 8);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 160, 36), Qt::AlignCenter, QStringLiteral("Connect"));
    return image;
}

// The strip along the foot of the update window: a soft blue gradient.
QImage bottomStrip()
{
    QImage image(64, 12, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, 12);
    gradient.setColorAt(0, QColor(0xe8, 0xf0, 0xfb));
    gradient.setColorAt(1, QColor(0xc5, 0xd8, 0xf3));
    p.fillRect(image.rect(), gradient);
    return image;
}

} // namespace

bool drawImages(const QString &folder)
{
    const bool ok = statusIcon(QColor(0x26, 0x2b, 0x33)).save(folder + "bannerIcon.png")
        && statusIcon(QColor(0xf2, 0xf4, 0xf7)).save(folder + "darkbannerIcon.png")
        && connectButton(QColor(0x3b, 0x82, 0xe6)).save(folder + "connectnombtn.png")
        && connectButton(QColor(0x25, 0x5f, 0xb4)).save(folder + "connectdownbtn.png")
        && bottomStrip().save(folder + "mainBottomImage.png");
    return ok;
}

DOVREL_IMAGE_TOOL_MAIN("drawShellImages", drawImages)
