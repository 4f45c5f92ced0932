#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace platform {

// An item of the system's status bar: on this platform an icon in the desktop's system tray.
// Clicking it opens its menu. Where the desktop has no tray the item exists all the same but shows
// nowhere (isShown() is false), so that callers need no second path.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    static constexpr double VariableLength = -1.0;

    // A new item of the system status bar, kept until deleted.
    static StatusItem *statusItemWithLength(double length);
    ~StatusItem() override;

    // Whether the desktop has a system tray to show status items in.
    static bool isSystemTrayAvailable();
    // How many status items exist now.
    static int itemCount();

    // The image from the bundle's resources by file name; a missing one shows nothing.
    void setImageNamed(const QString &name);
    QString imageName() const { return m_imageName; }
    QImage image() const { return m_image; }

    void setHighlightMode(bool highlight) { m_highlightMode = highlight; }
    bool highlightMode() const { return m_highlightMode; }

    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }

    bool isShown() const;
    // Where the tray shows the item, in screen coordinates; empty when the desktop does not say.
    QRect screenRect() const;

    // What a click on the item does: opens its menu below the item (or at the pointer).
    void popUpMenu();

private:
    StatusItem();

    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QMenu> m_menu;
    QString m_imageName;
    QImage m_image;
    bool m_highlightMode = false;
};

} // namespace platform
