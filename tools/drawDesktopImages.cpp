// Draws the desktop tidy's button images into a folder (resources/Dovrel/images): the image
// browser's six category buttons, the popover's kind, tidy, refresh and settings buttons, and the
// connect window's start-location button, each in its normal and its pressed state. Run it by hand
// after changing the artwork:  build/tools/drawDesktopImages resources/Dovrel/images
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

#include "tools/ImageTool.h"

namespace {

using Glyph = std::function<void(QPainter &, const QRectF &)>;

const QColor kInk(0x3a, 0x44, 0x52);
const QColor kDownInk(Qt::white);
const QColor kAccent(0x3b, 0x82, 0xe6);
const QColor kDownAccent(0x25, 0x5f, 0xb4);

void strokeIn(QPainter &p, const QColor &ink, qreal width)
{
    p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// The glyphs, drawn into a box (about 18 points square) with the painter's pen.
void allGlyph(QPainter &p, const QRectF &box)
{
    const qreal s = box.width() / 2 - 1.5;
    for (int i = 0; i < 4; ++i) {
        const QPointF at = box.topLeft() + QPointF((i % 2) * (s + 3), (i / 2) * (s + 3));
        p.drawRoundedRect(QRectF(at, QSizeF(s, s)), 1.5, 1.5);
    }
}

void pictureGlyph(QPainter &p, const QRectF &box)
{
    const QRectF frame = box.adjusted(0, 2, 0, -2);
    p.drawRoundedRect(frame, 2, 2);
    QPainterPath hills;
    hills.moveTo(frame.left() + 1, frame.bottom() - 1);
    hills.lineTo(frame.left() + frame.width() * 0.38, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.7);
    hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.55);
    hills.lineTo(frame.right() - 1, frame.bottom() - 1);
    p.drawPath(hills);
    p.drawEllipse(
        QPointF(frame.right() - frame.width() * 0.25, frame.top() + frame.height() * 0.28), 1.6,
        1.6);
}

void documentGlyph(QPainter &p, const QRectF &box)
{
    const qreal fold = box.width() * 0.3;
    const QRectF page = box.adjusted(box.width() * 0.14, 0, -box.width() * 0.14, 0);
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    p.drawPath(outline);
    p.drawLine(
        QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
    p.drawLine(
        QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
    for (int i = 0; i < 3; ++i) {
        const qreal y = page.top() + page.height() * (0.45 + 0.17 * i);
        p.drawLine(QPointF(page.left() + 2.5, y), QPointF(page.right() - 2.5, y));
    }
}

void archiveGlyph(QPainter &p, const QRectF &box)
{
    const QRectF body = box.adjusted(1, 3, -1, 0);
    p.drawRoundedRect(body, 2, 2);
    p.drawLine(QPointF(body.left(), body.top() + 4), QPointF(body.right(), body.top() + 4));
    const qreal x = body.center().x();
    for (qreal y = body.top() + 6; y < body.bottom() - 3; y += 2.5)
        p.drawLine(QPointF(x - 1.2, y), QPointF(x + 1.2, y));
    p.drawRect(QRectF(x - 2, body.bottom() - 4.5, 4, 3));
}

void folderGlyph(QPainter &p, const QRectF &box)
{
    QPainterPath outline;
    const QRectF body = box.adjusted(0, 3, 0, -2);
    outline.moveTo(body.left(), body.top() + 2);
    outline.lineTo(body.left() + body.width() * 0.36, body.top() + 2);
    outline.lineTo(body.left() + body.width() * 0.46, body.top() + 4.5);
    outline.lineTo(body.right(), body.top() + 4.5);
    outline.lineTo(body.bottomRight());
    outline.lineTo(body.bottomLeft());
    outline.closeSubpath();
    p.drawPath(outline);
}

void otherGlyph(QPainter &p, const QRectF &box)
{
    const QBrush brush = p.pen().color();
    p.save();
    p.setBrush(brush);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(
            QPointF(box.center().x() + i * box.width() * 0.33, box.center().y()), 1.8, 1.8);
    p.restore();
}

void tidyGlyph(QPainter &p, const QRectF &box)
{
    // A tray with an arrow coming down into it.
    const qreal x = box.center().x();
    p.drawLine(QPointF(x, box.top()), QPointF(x, box.top() + box.height() * 0.6));
    p.drawLine(QPointF(x, box.top() + box.height() * 0.6),
        QPointF(x - 4, box.top() + box.height() * 0.38));
    p.drawLine(QPointF(x, box.top() + box.height() * 0.6),
        QPointF(x + 4, box.top() + box.height() * 0.38));
    QPainterPath tray;
    tray.moveTo(box.left(), box.top() + box.height() * 0.55);
    tray.lineTo(box.left(), box.bottom());
    tray.lineTo(box.right(), box.bottom());
    tray.lineTo(box.right(), box.top() + box.height() * 0.55);
    p.drawPath(tray);
}

void refreshGlyph(QPainter &p, const QRectF &box)
{
    const QRectF ring = box.adjusted(2, 2, -2, -2);
    p.drawArc(ring, 60 * 16, 300 * 16);
    const QPointF tip(ring.center().x() + ring.width() / 2 * qCos(qDegreesToRadians(60.0)),
        ring.center().y() - ring.height() / 2 * qSin(qDegreesToRadians(60.0)));
    p.drawLine(tip, tip + QPointF(-4.5, -0.5));
    p.drawLine(tip, tip + QPointF(0.5, 4.5));
}

void actionGlyph(QPainter &p, const QRectF &box)
{
    const QPointF c = box.center();
    const qreal outer = box.width() / 2;
    QPainterPath gear;
    for (int i = 0; i < 16; ++i) {
        const qreal r = (i % 2 == 0) ? outer : outer * 0.72;
        const qreal a = qDegreesToRadians(i * 22.5);
        const QPointF point(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(c, outer * 0.3, outer * 0.3);
}

// A square button of the popover: the glyph on a light key, or white on the accent when pressed.
QImage typeButton(const Glyph &glyph, bool down)
{
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(down ? kAccent : QColor(0xee, 0xf1, 0xf5));
    p.drawRoundedRect(QRectF(0.5, 0.5, 29, 29), 6, 6);
    strokeIn(p, down ? kDownInk : kInk, 1.5);
    glyph(p, QRectF(6, 6, 18, 18));
    return image;
}

// A template image: the glyph alone in black, for the platform to tint.
QImage templateImage(const Glyph &glyph)
{
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    strokeIn(p, Qt::black, 1.6);
    glyph(p, QRectF(6, 6, 18, 18));
    return image;
}

// A wide button with a glyph and a title: the image browser's categories, the start location.
QImage wideButton(const Glyph &glyph, const QString &title, bool down, int width)
{
    QImage image(width, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(down ? kDownAccent : QColor(0xf4, 0xf6, 0xf9));
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 35), 8, 8);
    strokeIn(p, down ? kDownInk : kInk, 1.5);
    glyph(p, QRectF(12, 9, 18, 18));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setBold(down);
    p.setFont(font);
    p.setPen(down ? kDownInk : kInk);
    p.drawText(QRectF(40, 0, width - 48, 36), Qt::AlignVCenter | Qt::AlignLeft, title);
    return image;
}

} // namespace

bool drawImages(const QString &folder)
{
    bool ok = true;
    auto save = [&](const QImage &image, const char *name) {
        ok = image.save(folder + QLatin1String(name)) && ok;
    };

    struct Category
    {
        Glyph glyph;
        const char *title;
        const char *normal;
        const char *down;
    };
    const Category categories[] = {
        { allGlyph, "Desktop", "currentBigDesktopnom.png", "currentBigDesktopdown.png" },
        { pictureGlyph, "Pictures", "picbignom.png", "picbigDown.png" },
        { documentGlyph, "Documents", "docbignom.png", "docbigdown.png" },
        { archiveGlyph, "Archives", "archbignom.png", "archbigdown.png" },
        { folderGlyph, "Folders", "folderbignom.png", "folderbigdown.png" },
        { otherGlyph, "Other", "otherbignom.png", "othebigdown.png" },
    };
    for (const Category &c : categories) {
        save(wideButton(c.glyph, QLatin1String(c.title), false, 180), c.normal);
        save(wideButton(c.glyph, QLatin1String(c.title), true, 180), c.down);
    }

    struct Type
    {
        Glyph glyph;
        const char *normal;
        const char *down;
    };
    const Type types[] = {
        { allGlyph, "allnombbtn.png", "alldownbbtn.png" },
        { pictureGlyph, "imagenombtn.png", "imagedownbtn.png" },
        { documentGlyph, "docnombtn.png", "docdownbtn.png" },
        { archiveGlyph, "zipnombtn.png", "zipdownbtn.png" },
        { folderGlyph, "foldernombtn.png", "folderdownbtn.png" },
        { otherGlyph, "othernombbtn.png", "otherdownbbtn.png" },
        { tidyGlyph, "tidynombtn.png", "tidydownbtn.png" },
    };
    for (const Type &t : types) {
        save(typeButton(t.glyph, false), t.normal);
        save(typeButton(t.glyph, true), t.down);
    }
    save(templateImage(refreshGlyph), "NSRefreshTemplate.png");
    save(templateImage(actionGlyph), "NSActionTemplate.png");

    save(wideButton(folderGlyph, QStringLiteral("Start Location"), false, 190),
        "startlocationnombtn.png");
    save(wideButton(folderGlyph, QStringLiteral("Start Location"), true, 190),
        "startlocationdownbtn.png");
    return ok;
}

DOVREL_IMAGE_TOOL_MAIN("drawDesktopImages", drawImages)
