#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ItemIdentity.h"

class QDTrashFileNode;
class VettedTrashFolder;
using QDTrashFileNodeList = std::vector<std::shared_ptr<QDTrashFileNode>>;

// One item of a trash folder, or one node of a trash tree. Each field accessor reads or writes its
// field whole under the record's lock, so a reader on another thread never sees half of a write.
// The children are the exception: they are not under the lock, and children() hands out the list
// itself, so that QDTrashController builds its tree in place. A tree is built on one thread and
// read on another only after it has been handed over; the scan's records have no children.
class QDTrashFileNode
{
public:
    QDTrashFileNode() = default;

    void setChildren(const QDTrashFileNodeList &children);
    void addChildren(const std::shared_ptr<QDTrashFileNode> &child);
    QDTrashFileNodeList &children() { return Children; }

    QString theFileName() const;
    void setTheFileName(const QString &value);
    QString theFileSize() const;
    void setTheFileSize(const QString &value);
    quint64 filesize() const;
    void setFilesize(quint64 value);
    QString theFilePermission() const;
    void setTheFilePermission(const QString &value);
    QString theOrignalpath() const;
    void setTheOrignalpath(const QString &value);
    QDateTime lastModifiedDate() const;
    void setLastModifiedDate(const QDateTime &value);
    bool bFile() const;
    void setBFile(bool value);
    bool isLeaf() const;
    void setIsLeaf(bool value);
    std::shared_ptr<QDTrashFileNode> parent() const;
    void setParent(const std::shared_ptr<QDTrashFileNode> &value);
    QString theTrashPath() const;
    void setTheTrashPath(const QString &value);
    bool canBack() const;
    void setCanBack(bool value);
    bool bSelected() const;
    void setBSelected(bool value);
    // The identity the item had when it was listed (by the scan, a folder listing or the confirm
    // list): device, inode, birth time and handle; none when it could not be examined then.
    std::optional<platform::ItemIdentity> listedIdentity() const;
    void setListedIdentity(const std::optional<platform::ItemIdentity> &identity);

    // The vetted trash folder the item was listed from, and the item's name in it: every action on
    // the item starts from that folder, never from theTrashPath resolved again. No folder: the
    // record names no item that may be acted on.
    std::shared_ptr<VettedTrashFolder> trashFolder() const;
    QString nameInTrashFolder() const;
    void setTrashFolder(const std::shared_ptr<VettedTrashFolder> &folder, const QString &name);

private:
    mutable std::mutex m_lock;
    std::weak_ptr<QDTrashFileNode> m_parent;
    QString m_theFileName;
    QString m_theFileSize;
    quint64 m_filesize = 0;
    QString m_theTrashPath;
    QString m_theFilePermission;
    QString m_theOrignalpath;
    QDateTime m_lastModifiedDate;
    bool m_bFile = false;
    bool m_isLeaf = false;
    bool m_canBack = false;
    QDTrashFileNodeList Children;
    bool m_bSelected = false;
    std::optional<platform::ItemIdentity> m_listedIdentity;
    std::shared_ptr<VettedTrashFolder> m_trashFolder;
    QString m_nameInTrashFolder;
};

// Whether the record's entry in the vetted folder it was listed from still holds the item it was
// listed with (the same whole identity, the entry itself looked at, a link not followed). False
// when the item is gone, when another item stands there now, and for a record listed without an
// identity or a folder.
bool holdsListedItem(const QDTrashFileNode &record);

// Rows of the trash and confirm tables carry their record as their item.
Q_DECLARE_METATYPE(std::shared_ptr<QDTrashFileNode>)
