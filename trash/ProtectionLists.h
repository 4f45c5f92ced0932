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

    bool isEmpty() const { return extensions.isEmpty() && folders.isEmpty(); }
};
