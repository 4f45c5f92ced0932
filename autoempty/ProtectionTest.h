#pragma once

#include <QString>

#include "trash/ProtectionLists.h"

// An extension entry as the protection test reads it: without the blanks around it and without a
// leading "*." or "." (" PDF " reads PDF, "*.pdf" and ".pdf" read pdf). The entry itself stays
// stored and shown as typed.
QString extensionOfEntry(const QString &entry);

// Whether an extension entry names the extension, read as typed or by extensionOfEntry; the two
// are compared as the C library's strcasecmp compares their UTF-8 forms: only ASCII letters fold.
bool extensionEntryMatches(const QString &entry, const QString &extension);

// Whether the home-Trash entry at `path` is held back: its extension equals an extension entry,
// or its put-back location (`location`, "--" when none is known) contains a folder entry in any
// letter case; and something still exists at the path (a link is followed). An empty folder entry
// contains nowhere.
bool isProtectedTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists);
