// Draws the cookie pane's button images into a folder (resources/Dovrel/images): each of the five
// source buttons in its normal ("nom") and pressed ("down") state, under the names the pane sets.
// Run it by hand after changing the artwork:  build/tools/drawCookieImages resources/Dovrel/images
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "tools/ImageTool.h"

namespace {

QImage sourceButton(const QString &title, bool pressed)
{
    QImage image(128, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pressed ? QColor(0x25, 0x5f, 0xb4) : QColor(0xc8, 0xcd, 0xd4), 1));
    p.setBrush(pressed ? QColor(0x3b, 0x82, 0xe6) : QColor(0xf4, 0xf5, 0xf7));
    p.drawRoundedRect(QRectF(0.5, 0.5, 127, 31), 7, 7);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setBold(pressed);
    p.setFont(font);
    p.setPen(pressed ? Qt::white : QColor(0x26, 0x2b, 0x33));
    p.drawText(QRectF(0, 0, 128, 32), Qt::AlignCenter, title);
    return image;
}

} // namespace

bool drawImages(const QString &folder)
{
    // The names as the pane has always spelled them.
    const struct
    {
        const char *title;
        const char *normal;
        const char *pressed;
    } buttons[] = {
        { "Safari", "Safaricookienom.png", "safaricookiedown.png" },
        { "Chrome", "chromecookienom.png", "chromecookiedown.png" },
        { "Firefox", "firefoxcookienom.png", "firefoxcookiedown.png" },
        { "Open File", "opencookienom.png", "opencooikedown.png" },
        { "Opened File", "newcookienom.png", "newcookiedown.png" },
    };
    bool ok = true;
    for (const auto &button : buttons) {
        const QString title = QLatin1String(button.title);
        ok = sourceButton(title, false).save(folder + QLatin1String(button.normal)) && ok;
        ok = sourceButton(title, true).save(folder + QLatin1String(button.pressed)) && ok;
    }
    return ok;
}

DOVREL_IMAGE_TOOL_MAIN("drawCookieImages", drawImages)
