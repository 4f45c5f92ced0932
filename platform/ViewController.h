#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "platform/InterfaceLoader.h"

namespace platform {

// A controller that names its interface file; the file is loaded, with the controller as its
// owner, when the controller's view is first asked for.
class ViewController : public InterfaceObject
{
    Q_OBJECT
public:
    explicit ViewController(const QString &nibName, QObject *parent = nullptr);
    ~ViewController() override;

    QString nibName() const { return m_nibName; }
    bool isViewLoaded() const { return m_loaded; }
    QWidget *view(); // the file's root widget, or its first window
    const InterfaceFile *interfaceFile() const { return m_file.get(); }

    // Sent once the file's objects are connected and woken, after the view has loaded.
    virtual void viewDidLoad() { }

protected:
    void loadInterfaceIfNeeded();

private:
    QString m_nibName;
    bool m_loaded = false;
    std::unique_ptr<InterfaceFile> m_file;
};

} // namespace platform
