#include "platform/ServerHost.h"

#include "platform/Bundle.h"
#include "platform/Defaults.h"

namespace platform {

QString makerServerHost()
{
    const QString configured = Defaults::standard().stringForKey(QStringLiteral("ServerHost"));
    if (!configured.isEmpty())
        return configured;
    return Bundle::main().objectForInfoDictionaryKey(QStringLiteral("ServerHost")).toString();
}

QUrl makerServerURL(const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(makerServerHost()); // a host, or host:port
    url.setPath(path);
    return url;
}

} // namespace platform
