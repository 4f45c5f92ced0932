#pragma once

#include <QString>

// A cookie store as a read took it: its file and how it was read. The cookie table remembers the
// store its records came from, and clearing acts on that store.
struct CookieStore
{
    QString path; // empty for a Firefox source that found no profile
    bool binary = false; // read as a Safari binary cookie file
    bool firefox = false; // read with the Firefox query

    bool operator==(const CookieStore &) const = default;
};
