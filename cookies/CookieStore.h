#pragma once

#include <QString>

#include <optional>

#include "platform/ItemIdentity.h"

// What a read found at the path of its store.
enum class CookieStoreFinding {
    Missing, // nothing there (a dangling link included), or no path at all
    NotAStore, // something, but not a store of the kind it was read as
    Store, // a store of its kind: a binary cookie file that begins with "cook" and was read
           // whole, or a database that holds its browser's cookie table
};

// What a read found, as its reader records it: the finding and, for a store of its kind, the file
// read.
struct CookieReadFinding
{
    CookieStoreFinding finding = CookieStoreFinding::Missing;
    std::optional<platform::ItemIdentity> file;

    bool operator==(const CookieReadFinding &) const = default;
};

// The control that asked for a read: a browser's source button, or the open button.
enum class CookieSource { OpenedFile, Safari, Chrome, Firefox };

// A cookie store as a read took it: its file, how it was read and what was found. The cookie
// table remembers the store its records came from, and clearing acts on that store, and only when
// the read found a store of its kind there.
struct CookieStore
{
    QString path; // empty for a Firefox source that found no profile
    bool binary = false; // read as a Safari binary cookie file
    bool firefox = false; // read with the Firefox query
    CookieReadFinding found;
    CookieSource source = CookieSource::OpenedFile;

    bool operator==(const CookieStore &) const = default;
};

// The text shown in the table's place after a read with no cookies to show: "No cookie store was
// found for <browser>." when a browser's source found nothing at its place, "This file holds no
// cookies Dovrel can read." when what the read found is no store of its kind (or a chosen file is
// of neither kind). Empty when the table is to be shown: the read found cookies, or a store of
// its kind that holds none.
QString cookieReadMessage(const CookieStore &store, bool foundCookies);
// The message of a chosen file that is no cookie store.
QString cookieFileHoldsNoCookiesMessage();
