#include "app/ServerHost.h"

QUrl productPageURL()
{
    return platform::makerServerURL(QStringLiteral("/Dovrel.html"));
}
