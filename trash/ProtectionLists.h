#pragma once

#include <QString>
#include <QStringList>

// The user's two protection lists as one emptying sees them: taken together, under the lists'
// lock, when the emptying starts, and handed to the forced emptying. autoempty/ keeps and edits
// the lists (PPopoverWindowConterller) and tests an entry against them (ProtectionTest.h).
struct ProtectionLists
{
    QStringList extensions; // as typed, normally without the dot
    QStringList folders; // absolute folder paths
    // The settings keys (FileFormatData, FileLocationData) whose stored value could not be read
    // as a list of texts: what they protect is not known, so no item can be judged free.
    QStringList unreadable;

    bool isEmpty() const { return extensions.isEmpty() && folders.isEmpty(); }
    // Whether the lists may hold anything back: they have an entry, or one could not be read.
    bool mayProtect() const { return !isEmpty() || !unreadable.isEmpty(); }
};
