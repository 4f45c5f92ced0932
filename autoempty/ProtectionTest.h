#pragma once

#include <QString>
#include <QVariant>

#include <optional>

#include "trash/ProtectionLists.h"

// An extension entry as the protection test reads it: without the blanks around it and without a
// leading "*." or "." (" PDF " reads PDF, "*.pdf" and ".pdf" read pdf). The entry itself stays
// stored and shown as typed.
QString extensionOfEntry(const QString &entry);

// Whether an extension entry names the extension, read as typed or by extensionOfEntry; the two
// are compared in one normalisation (platform::comparableName) as the C library's strcasecmp
// compares their UTF-8 forms: only ASCII letters fold.
bool extensionEntryMatches(const QString &entry, const QString &extension);

// Whether the home-Trash entry at `path` is held back: its extension equals an extension entry,
// or its put-back location (`location`, "--" when none is known) contains a folder entry in any
// letter case; and something still exists at the path (a link is followed). An empty folder entry
// contains nowhere. A folder entry counts as stored and as its real path (its links resolved,
// within the system root): the records hold real paths, while a folder chosen through a link is
// stored as the link's path. Names and paths are compared in one normalisation, the location's
// and the entry's alike; the entries themselves stay as typed.
bool isProtectedTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists);

// What the protection test makes of a home-Trash entry.
enum class Protection {
    Free, // removed with the rest
    Protected, // its extension or put-back location matches an entry
    // Held back because its protection cannot be judged: a protection list could not be read
    // (every entry is then held), or the lists have entries and the Trash's records could not be
    // read whole while this entry has no known put-back location.
    HeldForUnreadableLists,
    HeldForUnreadableRecords,
};

// The protection test of isProtectedTrashEntry, and what holds where it cannot judge: nothing
// exists at the path: Free; a match: Protected; a list unreadable: HeldForUnreadableLists; the
// lists not empty, the records not read whole (`recordsWhole` false) and no known location:
// HeldForUnreadableRecords. A missing record file is no reason to hold anything.
Protection protectionOfTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists, bool recordsWhole);

// The protection test of one emptying: the lists' entries put once into the forms the test
// compares (normalised, folder entries resolved), then any number of entries judged against them.
// Immutable once made.
class ProtectionJudge
{
public:
    explicit ProtectionJudge(const ProtectionLists &lists);
    Protection protectionOf(const QString &path, const QString &location, bool recordsWhole) const;

private:
    bool matches(const QString &path, const QString &location) const;

    bool m_mayProtect = false;
    bool m_listsUnreadable = false;
    QStringList m_extensions; // each entry's two readings (as typed, and by extensionOfEntry)
    QStringList m_folders; // each entry as stored, and its real path where it differs
};

// The one line of the confirm window that says why its items were held back without a match;
// empty for Free and Protected.
QString heldBackReasonText(Protection protection);

// A protection list as the settings hold it (the value of FileFormatData or FileLocationData):
// the texts it holds, whether it could be read as a list of texts, and, when it is not stored as
// a list of texts, what it is stored as (for the log line). A text counts as a list of that one
// entry; a list holding other things than texts gives its texts but counts as unreadable; any
// other value (data, a dictionary, a number) gives nothing and is unreadable. nullopt for no
// value.
struct StoredProtectionList
{
    QStringList entries;
    bool readable = true;
    QString otherForm; // "a text", "data", "a dictionary", ...; empty for a list of texts
};
std::optional<StoredProtectionList> readStoredProtectionList(const QVariant &value);
