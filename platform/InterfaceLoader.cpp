#include "platform/InterfaceLoader.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMutex>
#include <QWidget>

#include <memory>

#include "platform/Bundle.h"
#include "platform/Log.h"

namespace platform {

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, ObjectFactory> objects;
    QHash<QString, WidgetFactory> widgets;
};

Registry &registry()
{
    static Registry r;
    return r;
}

void connectAction(QObject *control, QObject *target, const QString &message)
{
    auto fire = [control, target = QPointer<QObject>(target), message] {
        if (target)
            sendAction(target, message, control);
    };
    if (auto *action = qobject_cast<QAction *>(control))
        QObject::connect(action, &QAction::triggered, target, fire);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QObject::connect(button, &QAbstractButton::clicked, target, fire);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        QObject::connect(combo, &QComboBox::activated, target, fire);
    else if (auto *slider = qobject_cast<QAbstractSlider *>(control)) {
        // The action follows the user's moves only, with the new value; a value that the program
        // sets sends nothing. A user's step announces itself before the value changes.
        auto moved = std::make_shared<bool>(false);
        QObject::connect(slider, &QAbstractSlider::actionTriggered, target,
            [moved](int action) { *moved = action != QAbstractSlider::SliderNoAction; });
        QObject::connect(slider, &QAbstractSlider::valueChanged, target, [moved, fire] {
            if (!*moved)
                return;
            *moved = false;
            fire();
        });
        QObject::connect(
            slider, &QAbstractSlider::sliderReleased, target, [moved] { *moved = false; });
    } else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QObject::connect(edit, &QLineEdit::returnPressed, target, fire);
}

} // namespace

InterfaceObject::InterfaceObject(QObject *parent)
    : QObject(parent)
{ }

InterfaceObject::~InterfaceObject() = default;

InterfaceFile::~InterfaceFile()
{
    // A window may have become another's child (a sheet), which deletes it with its parent.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : std::as_const(m_windows))
        windows.append(window);
    for (const QPointer<QWidget> &window : std::as_const(windows))
        delete window.data();
    delete m_container;
    for (QObject *object : std::as_const(m_objects))
        delete object;
}

QObject *InterfaceFile::objectNamed(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    if (name == QLatin1String("owner"))
        return m_owner;
    for (QObject *object : m_objects) {
        if (object->objectName() == name)
            return object;
    }
    for (QWidget *window : m_windows) {
        if (window->objectName() == name)
            return window;
        if (QObject *found = window->findChild<QObject *>(name))
            return found;
    }
    if (m_root) {
        if (m_root->objectName() == name)
            return m_root;
        if (QObject *found = m_root->findChild<QObject *>(name))
            return found;
    }
    if (m_container) {
        if (QObject *found = m_container->findChild<QObject *>(name))
            return found;
    }
    return nullptr;
}

void registerObjectClass(const QString &className, ObjectFactory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.objects.insert(className, std::move(factory));
}

void registerWidgetClass(const QString &className, WidgetFactory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.widgets.insert(className, std::move(factory));
}

InterfaceLoader::InterfaceLoader(QObject *parent)
    : QUiLoader(parent)
{ }

QWidget *InterfaceLoader::createWidget(
    const QString &className, QWidget *parent, const QString &name)
{
    WidgetFactory factory;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        factory = r.widgets.value(className);
    }
    if (factory) {
        QWidget *widget = factory(parent);
        widget->setObjectName(name);
        return widget;
    }
    return QUiLoader::createWidget(className, parent, name);
}

std::unique_ptr<InterfaceFile> InterfaceLoader::loadFile(
    const QString &name, InterfaceObject *owner)
{
    const QString path
        = Bundle::main().resourcePath() + QStringLiteral("/ui/") + name + QStringLiteral(".ui");
    return loadPath(path, owner);
}

std::unique_ptr<InterfaceFile> InterfaceLoader::loadPath(
    const QString &path, InterfaceObject *owner)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("Could not load the interface file %1").arg(path));
        return nullptr;
    }
    InterfaceLoader loader;
    QWidget *root = loader.load(&source);
    if (!root) {
        log(QStringLiteral("Could not load the interface file %1: %2")
                .arg(path, loader.errorString()));
        return nullptr;
    }

    auto file = std::make_unique<InterfaceFile>();
    file->m_name = QFileInfo(path).completeBaseName();
    file->m_owner = owner;

    // The objects, in the file's order; each one's constructor is its init. Each entry is a class
    // name, optionally followed by the object's name ("PPopoverviewConterller
    // thePopViewController").
    const QStringList classAndNameEntries = root->property("objects").toStringList();
    for (const QString &classAndName : classAndNameEntries) {
        const QStringList parts = classAndName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        ObjectFactory factory;
        {
            Registry &r = registry();
            QMutexLocker lock(&r.mutex);
            factory = r.objects.value(parts.first());
        }
        if (!factory) {
            log(QStringLiteral("Unknown class %1 in %2").arg(parts.first(), path));
            continue;
        }
        QObject *object = factory();
        object->setObjectName(parts.size() > 1 ? parts.at(1) : parts.first());
        file->m_objects.append(object);
    }

    if (root->property("container").toBool()) {
        file->m_container = root;
        const auto children = root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            const bool isMenu = qobject_cast<QMenu *>(child) != nullptr;
            // A window keeps the hints its class gave it (a borderless window stays borderless).
            const Qt::WindowFlags hints = child->windowFlags() & ~Qt::WindowType_Mask;
            child->setParent(nullptr, (isMenu ? Qt::Popup : Qt::Window) | hints);
            child->hide();
            file->m_windows.append(child);
        }
    } else {
        file->m_root = root;
    }

    // Actions go to the named target, else the owner, else the first object.
    QObject *defaultTarget
        = owner ? owner : (file->m_objects.isEmpty() ? nullptr : file->m_objects.first());
    QList<QObject *> controls;
    auto collect = [&controls](QObject *top) {
        controls.append(top);
        controls.append(top->findChildren<QObject *>());
    };
    for (QWidget *window : std::as_const(file->m_windows))
        collect(window);
    collect(root);
    for (QObject *control : std::as_const(controls)) {
        const QString message = control->property("action").toString();
        if (message.isEmpty())
            continue;
        const QString targetName = control->property("target").toString();
        QObject *target = targetName.isEmpty() ? defaultTarget : file->objectNamed(targetName);
        if (target)
            connectAction(control, target, message);
    }

    QList<InterfaceObject *> awake;
    for (QObject *object : std::as_const(file->m_objects)) {
        if (auto *io = qobject_cast<InterfaceObject *>(object))
            awake.append(io);
    }
    if (owner)
        awake.append(owner);
    for (InterfaceObject *object : std::as_const(awake))
        object->connectOutlets(*file);
    for (InterfaceObject *object : std::as_const(awake))
        object->awakeFromNib();
    return file;
}

QByteArray methodNameForMessage(const QString &message)
{
    QString name = message;
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name.toLatin1();
}

bool sendAction(QObject *target, const QString &message, QObject *sender)
{
    const QByteArray method = methodNameForMessage(message);
    const bool sent = QMetaObject::invokeMethod(
        target, method.constData(), Qt::DirectConnection, Q_ARG(QObject *, sender));
    if (!sent)
        log(QStringLiteral("No action %1 on %2").arg(message, target->objectName()));
    return sent;
}

} // namespace platform
