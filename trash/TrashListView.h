#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

// The size an icon is drawn at: its aspect kept, its longer side `longerSide` points (a square
// image becomes longerSide by longerSide).
QSizeF scaledIconSize(const QSizeF &imageSize, qreal longerSide);

// A name or path as a table cell shows it on its one line: bytes that are not UTF-8 and control
// characters (a newline or a tab in a name) as the replacement character, so that "two\nlines"
// shows as "two�lines" and not as "twolines", a name it is not. (Common fonts have that
// character, where most lack the Control Pictures symbols.)
QString trashCellText(const QString &text);

// The "Path" column's text: the put-back location as shown (trashCellText), or "--" when it is
// shorter than 2 characters.
QString trashPathColumnText(const QString &originalPath);
