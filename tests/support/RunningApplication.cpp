#include "tests/support/RunningApplication.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/PropertyList.h"
#include "platform/Workspace.h"

namespace testsupport {

RunningApplication::RunningApplication(const QString &bundleIdentifier)
    : m_dir(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dovrel-app-XXXXXX")))
    , m_identifier(bundleIdentifier)
{
    const QString contents = m_dir->path() + QStringLiteral("/Watched.app/Contents");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    const QString executable = contents + QStringLiteral("/MacOS/Watched");
    QFile::copy(QStringLiteral("/bin/sleep"), executable);
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVariantMap info;
    info.insert(QStringLiteral("CFBundleIdentifier"), bundleIdentifier);
    info.insert(QStringLiteral("CFBundleExecutable"), QStringLiteral("Watched"));
    platform::writePropertyListFile(contents + QStringLiteral("/Info.plist"), info);
    m_process.start(executable, { QStringLiteral("120") });
    m_process.waitForStarted(10000);
}

RunningApplication::~RunningApplication()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool RunningApplication::isListed() const
{
    return QTest::qWaitFor(
        [this] {
            return platform::Workspace::shared().runningApplicationBundleIdentifiers().contains(
                m_identifier);
        },
        10000);
}

} // namespace testsupport
