#include "tests/support/WindowScreens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include "platform/Window.h"
#include "tests/support/TestEnvironment.h"

namespace testsupport {

namespace {

bool insideScrollArea(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(up))
            return true;
    }
    return false;
}

bool isControl(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget);
}

QString place(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

void showAtDefaultSize(QWidget *window)
{
    platform::center(window);
    platform::makeKeyAndOrderFront(window);
}

int titleWidthNeeded(const QWidget *window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window->windowTitle()) + 4 * (metrics.height() + 8);
}

QStringList controlsNotShownWhole(QWidget *window)
{
    QStringList faults;
    const bool titled = window->isWindow() && !window->windowTitle().isEmpty()
        && !window->windowFlags().testFlag(Qt::FramelessWindowHint)
        && window->windowType() != Qt::Popup;
    if (titled && window->width() < titleWidthNeeded(window))
        faults << QStringLiteral("the window is %1 wide, its title \"%2\" needs %3")
                      .arg(window->width())
                      .arg(window->windowTitle())
                      .arg(titleWidthNeeded(window));
    const int margin = window->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, window);
    const QRect inner = window->contentsRect().adjusted(margin, margin, -margin, -margin);
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *control : widgets) {
        if (!isControl(control) || !control->isVisibleTo(window) || control->isWindow()
            || insideScrollArea(control, window))
            continue;
        const QString name = control->objectName();
        QRect rect = control->rect();
        for (QWidget *w = control; w != window; w = w->parentWidget()) {
            rect.translate(w->pos());
            if (!w->parentWidget()->rect().contains(rect))
                faults << QStringLiteral("%1 reaches out of %2")
                              .arg(name, w->parentWidget()->objectName());
        }
        if (!inner.contains(rect))
            faults << QStringLiteral("%1 at %2 lies in the margin of %3")
                          .arg(name, place(rect), place(window->rect()));
        const auto *label = qobject_cast<const QLabel *>(control);
        const QSize needed = control->minimumSizeHint();
        if (label && label->wordWrap()) {
            if (control->height() < label->heightForWidth(control->width()))
                faults << QStringLiteral("%1 is too low for its text").arg(name);
        } else if (control->width() < needed.width() || control->height() < needed.height()) {
            faults << QStringLiteral("%1 is %2x%3, needs %4x%5")
                          .arg(name)
                          .arg(control->width())
                          .arg(control->height())
                          .arg(needed.width())
                          .arg(needed.height());
        }
    }
    return faults;
}

bool saveScreen(QWidget *window, const QString &name)
{
    return window->grab().save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testsupport
