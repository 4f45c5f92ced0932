#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

// The size an icon is drawn at: its aspect kept, its longer side `longerSide` points (a square
// image becomes longerSide by longerSide).
QSizeF scaledIconSize(const QSizeF &imageSize, qreal longerSide);

// The "Path" column's text: the put-back location as shown (platform::displayName), or "--" when
// it is shorter than 2 characters.
QString trashPathColumnText(const QString &originalPath);
