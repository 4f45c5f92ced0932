#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A real process running from an application bundle with the given bundle identifier, as the
// workspace's list of running applications sees one. It ends when the object goes.
class RunningApplication
{
public:
    explicit RunningApplication(const QString &bundleIdentifier);
    ~RunningApplication();

    // Whether the workspace lists it (waits for it to show, a few seconds at most).
    bool isListed() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QString m_identifier;
};

} // namespace testsupport
