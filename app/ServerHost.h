#pragma once

#include <QString>
#include <QUrl>

// The host of the maker's web server (a name or address, optionally with ":port"): the user
// defaults' ServerHost when set, else the value that Info.plist carries.
QString makerServerHost();

// http://<host><path>, path beginning with "/".
QUrl makerServerURL(const QString &path);

// The product page, opened on the first launch.
QUrl productPageURL();
