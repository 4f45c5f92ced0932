#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUiLoader>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class InterfaceFile;

// An object that an interface file creates, or that owns one (the file's owner). Outlets are
// connected in one place, connectOutlets(), right after the file is loaded; awakeFromNib() follows
// once every object of the file has its outlets.
class InterfaceObject : public QObject
{
    Q_OBJECT
public:
    explicit InterfaceObject(QObject *parent = nullptr);
    ~InterfaceObject() override;

    virtual void connectOutlets(const InterfaceFile &file) { Q_UNUSED(file); }
    virtual void awakeFromNib() { }
};

// One loaded interface file. The file keeps its objects and windows alive: the main file is kept
// for the whole run, a controller keeps its own file.
//
// Layout of a file: the root widget's dynamic property `objects` lists the objects to create, in
// order, as "ClassName" or "ClassName outletName". A root whose property `container` is true only
// holds windows: each of its direct child widgets becomes a top-level window named by its
// objectName. Otherwise the root itself is the file's view. A control or action whose dynamic
// property `action` names a message ("CheckTrashSourceAction:") sends it to the object named by its
// property `target`, or to the file's owner, or to the first object.
class InterfaceFile
{
public:
    ~InterfaceFile();

    QString name() const { return m_name; }
    QWidget *view() const { return m_root; } // the root widget (null for a container)
    QList<QWidget *> windows() const { return m_windows; }
    QList<QObject *> objects() const { return m_objects; }

    // The object, window, widget or action named so; null when the file has none (an outlet that
    // the file leaves unconnected).
    QObject *objectNamed(const QString &name) const;

    template <class T> T *outlet(const QString &name) const
    {
        return qobject_cast<T *>(objectNamed(name));
    }

private:
    friend class InterfaceLoader;
    QString m_name;
    QPointer<QWidget> m_root;
    QWidget *m_container = nullptr;
    QObject *m_owner = nullptr;
    QList<QWidget *> m_windows;
    QList<QObject *> m_objects;
};

using ObjectFactory = std::function<QObject *()>;
using WidgetFactory = std::function<QWidget *(QWidget *parent)>;

// Our own classes, made by name when a file names them.
void registerObjectClass(const QString &className, ObjectFactory factory);
void registerWidgetClass(const QString &className, WidgetFactory factory);

class InterfaceLoader : public QUiLoader
{
    Q_OBJECT
public:
    explicit InterfaceLoader(QObject *parent = nullptr);

    // Loads <Resources>/ui/<name>.ui of the main bundle. `owner` (may be null) is the file's owner:
    // it answers to the outlet name "owner" and gets connectOutlets and awakeFromNib too.
    static std::unique_ptr<InterfaceFile> loadFile(const QString &name, InterfaceObject *owner);
    static std::unique_ptr<InterfaceFile> loadPath(const QString &path, InterfaceObject *owner);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
        const QString &name = QString()) override;
};

// "CheckTrashSourceAction:" -> "CheckTrashSourceAction", "tableView:row:" -> "tableView_row".
QByteArray methodNameForMessage(const QString &message);

// Sends a message to target with sender as its one argument; false when target has no such slot.
bool sendAction(QObject *target, const QString &message, QObject *sender);

} // namespace platform
