#include "trash/QDTrashFileNode.h"

#include "places/TrashFolders.h"

void QDTrashFileNode::setChildren(const QDTrashFileNodeList &children)
{
    if (&children == &Children)
        return;
    Children = children;
}

void QDTrashFileNode::addChildren(const std::shared_ptr<QDTrashFileNode> &child)
{
    Children.push_back(child);
}

#define QD_ACCESSORS(Type, getter, setter, member)                                                 \
    Type QDTrashFileNode::getter() const                                                           \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return member;                                                                             \
    }                                                                                              \
    void QDTrashFileNode::setter(const Type &value)                                                \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        member = value;                                                                            \
    }

#define QD_FLAG_ACCESSORS(getter, setter, member)                                                  \
    bool QDTrashFileNode::getter() const                                                           \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return member;                                                                             \
    }                                                                                              \
    void QDTrashFileNode::setter(bool value)                                                       \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        member = value;                                                                            \
    }

QD_ACCESSORS(QString, theFileName, setTheFileName, m_theFileName)
QD_ACCESSORS(QString, theFileSize, setTheFileSize, m_theFileSize)
QD_ACCESSORS(QString, theFilePermission, setTheFilePermission, m_theFilePermission)
QD_ACCESSORS(QString, theOrignalpath, setTheOrignalpath, m_theOrignalpath)
QD_ACCESSORS(QDateTime, lastModifiedDate, setLastModifiedDate, m_lastModifiedDate)
QD_ACCESSORS(QString, theTrashPath, setTheTrashPath, m_theTrashPath)
QD_FLAG_ACCESSORS(bFile, setBFile, m_bFile)
QD_FLAG_ACCESSORS(isLeaf, setIsLeaf, m_isLeaf)
QD_FLAG_ACCESSORS(canBack, setCanBack, m_canBack)
QD_FLAG_ACCESSORS(bSelected, setBSelected, m_bSelected)

quint64 QDTrashFileNode::filesize() const
{
    std::lock_guard lock(m_lock);
    return m_filesize;
}

void QDTrashFileNode::setFilesize(quint64 value)
{
    std::lock_guard lock(m_lock);
    m_filesize = value;
}

std::shared_ptr<QDTrashFileNode> QDTrashFileNode::parent() const
{
    std::lock_guard lock(m_lock);
    return m_parent.lock();
}

void QDTrashFileNode::setParent(const std::shared_ptr<QDTrashFileNode> &value)
{
    std::lock_guard lock(m_lock);
    m_parent = value;
}

std::shared_ptr<VettedTrashFolder> QDTrashFileNode::trashFolder() const
{
    std::lock_guard lock(m_lock);
    return m_trashFolder;
}

QString QDTrashFileNode::nameInTrashFolder() const
{
    std::lock_guard lock(m_lock);
    return m_nameInTrashFolder;
}

void QDTrashFileNode::setTrashFolder(
    const std::shared_ptr<VettedTrashFolder> &folder, const QString &name)
{
    std::lock_guard lock(m_lock);
    m_trashFolder = folder;
    m_nameInTrashFolder = name;
}

std::optional<platform::ItemIdentity> QDTrashFileNode::listedIdentity() const
{
    std::lock_guard lock(m_lock);
    return m_listedIdentity;
}

void QDTrashFileNode::setListedIdentity(const std::optional<platform::ItemIdentity> &identity)
{
    std::lock_guard lock(m_lock);
    m_listedIdentity = identity;
}

bool holdsListedItem(const QDTrashFileNode &record)
{
    const auto listed = record.listedIdentity();
    const auto folder = record.trashFolder();
    return listed && folder && folder->entryIdentity(record.nameInTrashFolder()) == listed;
}
