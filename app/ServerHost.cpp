#include "app/ServerHost.h"

#include "platform/Bundle.h"
#include "platform/Defaults.h"

QString makerServerHost()
{
    const QString configured
        = platform::Defaults::standard().stringForKey(QStringLiteral("ServerHost"));
    if (!configured.isEmpty())
        return configured;
    return platform::Bundle::main()
        .objectForInfoDictionaryKey(QStringLiteral("ServerHost"))
        .toString();
}

QUrl makerServerURL(const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(makerServerHost()); // a host, or host:port
    url.setPath(path);
    return url;
}

QUrl productPageURL()
{
    return makerServerURL(QStringLiteral("/Dovrel.html"));
}
