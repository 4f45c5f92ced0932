#include "trash/PrivilegedStart.h"

#include <vector>

#include <QFile>

#include "app/AppDelegate.h"
#include "platform/Authorization.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/Workspace.h"

QString removerToolPath()
{
    return QStringLiteral("%1/Contents/Resources/Tarvok.app/Contents/MacOS/Tarvok")
        .arg(platform::Bundle::main().bundlePath());
}

bool RunPrivilegedTool(const QString &toolPath, const QStringList &arguments)
{
    QByteArray tool = platform::encodePath(toolPath);
    platform::AuthorizationItem right;
    right.name = platform::kAuthorizationRightExecute;
    right.value = tool.data();
    right.valueLength = size_t(tool.size());
    right.flags = 0;
    const platform::AuthorizationRights rights { 1, &right };
    const platform::AuthorizationFlags flags
        = platform::kAuthorizationFlagInteractionAllowed | platform::kAuthorizationFlagExtendRights;

    platform::AuthorizationRef authorization = nullptr;
    platform::OSStatus status
        = platform::AuthorizationCreate(&rights, nullptr, flags, &authorization);
    if (status != platform::errAuthorizationSuccess) {
        platform::log(QStringLiteral("AuthorizationCreate failed!"));
        return false;
    }

    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()));
    for (const QString &argument : arguments)
        encoded.push_back(platform::encodePath(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    status = platform::AuthorizationExecuteWithPrivileges(authorization, tool.constData(),
        platform::kAuthorizationFlagDefaults, argv.data(), nullptr);
    platform::AuthorizationFree(authorization, platform::kAuthorizationFlagDefaults);
    // Here the administrator is asked when the tool starts: a refusal at that point is a refusal
    // of the rights.
    if (status == platform::errAuthorizationCanceled
        || status == platform::errAuthorizationDenied) {
        platform::log(QStringLiteral("AuthorizationCreate failed!"));
        return false;
    }
    if (status != platform::errAuthorizationSuccess) {
        platform::log(QStringLiteral("AuthorizationExecuteWithPrivileges failed!"));
        return false;
    }
    return true;
}

void AppDelegate::RunAdmintoRemoveTrashFile(const QStringList &paths)
{
    const QStringList running = platform::Workspace::shared().runningApplicationBundleIdentifiers();
    platform::log(QStringLiteral("array====(%1)").arg(running.join(QStringLiteral(", "))));
    if (running.contains(QLatin1String(kRemoverBlockerIdentifier)))
        return;
    // An empty list would make the remover empty every trash: only named entries are handed over.
    if (paths.isEmpty())
        return;
    const QString tool = removerToolPath();
    platform::log(tool);
    RunPrivilegedTool(tool, paths);
}
