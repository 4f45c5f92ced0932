#include "platform/ViewController.h"

namespace platform {

ViewController::ViewController(const QString &nibName, QObject *parent)
    : InterfaceObject(parent)
    , m_nibName(nibName)
{ }

ViewController::~ViewController() = default;

void ViewController::loadInterfaceIfNeeded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_file = InterfaceLoader::loadFile(m_nibName, this);
    if (m_file)
        viewDidLoad();
}

QWidget *ViewController::view()
{
    loadInterfaceIfNeeded();
    if (!m_file)
        return nullptr;
    if (QWidget *root = m_file->view())
        return root;
    const QList<QWidget *> windows = m_file->windows();
    return windows.isEmpty() ? nullptr : windows.first();
}

} // namespace platform
