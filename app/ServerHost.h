#pragma once

#include <QUrl>

#include "platform/ServerHost.h"

// The product page on the maker's server, opened on the first launch and by the update window.
QUrl productPageURL();
