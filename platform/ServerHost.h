#pragma once

#include <QString>
#include <QUrl>

// The maker's web server, which both programs name in their pages and Dovrel asks for its
// version list.
namespace platform {

// Its host (a name or address, optionally with ":port"): the user defaults' ServerHost when set,
// else the ServerHost that the main bundle's Info.plist carries.
QString makerServerHost();

// http://<host><path>, path beginning with "/".
QUrl makerServerURL(const QString &path);

} // namespace platform
