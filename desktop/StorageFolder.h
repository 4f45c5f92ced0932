#pragma once

#include <QString>

#include <memory>

namespace platform {
class OpenPanel;
}

// The folder panel that chooses the storage location, in the preferences window and from the
// connect window: folders only, one at a time, starting on the Desktop, with `message` (a reason
// to choose again, or nothing) as its message.
std::shared_ptr<platform::OpenPanel> storageLocationPanel(const QString &message = QString());

// The storage folder, vetted as a trash folder is and then held open: it and every folder on the
// way from the root are real folders (no symbolic link, no "." or ".."; the folders on the way are
// only searched), it belongs to the user the program acts for (that user's, too, when it runs as
// root for them), and a location that /etc/fstab names as a mount point, or that lies below one,
// is used only while that volume is mounted. Everything the tidy, Restore and Delete do in it
// starts from the held descriptor, never from its path again. Safe on any thread.
class VettedStorageFolder
{
public:
    // The storage folder at `path` ("<location>/com.Quarnix.Pellory" as storageFolderPath makes
    // it). With `create` it is made when it is missing (with the rights of the user the program
    // acts for), the location itself never: a location that is missing gets nothing. nullptr
    // otherwise, with the reason, a sentence for the user, in `why`.
    static std::shared_ptr<VettedStorageFolder> open(
        const QString &path, bool create, QString *why = nullptr);

    ~VettedStorageFolder();
    VettedStorageFolder(const VettedStorageFolder &) = delete;
    VettedStorageFolder &operator=(const VettedStorageFolder &) = delete;

    int descriptor() const { return m_fd; }
    QString path() const { return m_path; } // where it was found, for texts and records

private:
    VettedStorageFolder(int fd, const QString &path);

    int m_fd = -1;
    QString m_path;
};

// Why a storage folder cannot be used in `location` now, a sentence for the user: none chosen, the
// location missing or not a real folder on a way without links, or its volume not mounted. Empty
// when it can be; nothing is made by the look.
QString storageLocationRefusal(const QString &location);

// Restore: moves the stored item at `path` (an entry of a storage folder) back to the Desktop
// under its own name, never over an item there, reaching it through its vetted storage folder and
// the Desktop through a held descriptor (platform::FileManager::moveEntry). Why it did not move
// whole, a sentence for the user; empty when it did.
QString restoreStoredItem(const QString &path);

// Delete: removes the stored item at `path` with everything in it, through its vetted storage
// folder (platform::removeTreeAt: no link followed, no mount point entered). Why something of it
// stayed; empty when nothing stands there any more.
QString deleteStoredItem(const QString &path);
