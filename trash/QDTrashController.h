#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "trash/QDTrashFileNode.h"

// A tree of the home Trash for an outline: one node per entry, folders holding the nodes of their
// contents, folder nodes in localized name order. Nothing in the program starts it; the trash
// window works from the scan's flat list.
//
// An entry dictionary has the keys "Name" (without one leading "."), "FileSize" (size text),
// "FileSizeNum" (bytes, quint64), "Permission" (the tree's own permission text) and
// "OrigFilePath" (put-back location).
//
// A folder entry gets a node of its own below a level, never at the top (a top-level folder gets
// its node from the first entry below it). A link to a folder is a leaf: the tree never goes
// through a link.
class QDTrashController : public QObject
{
    Q_OBJECT
public:
    QDTrashController(); // init

    // The top level of the tree (the controller's content).
    QDTrashFileNodeList &content() { return m_content; }
    const QHash<QString, std::shared_ptr<QDTrashFileNode>> &fileDic() const { return m_fileDic; }

    void addTrashTreeList();
    void EraseFileDirectoryPath_withNode(
        const QString &folderPath, const std::shared_ptr<QDTrashFileNode> &node);
    QString getFilePermissionwithPath(const QString &path);
    void addFolder_withFolder_withDict(const QString &path, bool isFolder, const QVariantMap &dict);
    void addFileNode_FileDict(
        const std::shared_ptr<QDTrashFileNode> &node, const QVariantMap &dict);
    void saveNode(const std::shared_ptr<QDTrashFileNode> &node);
    QString SubstringToCh_TheChar(const QString &text, const QString &ch);
    QString SubstringFromCh_TheChar(const QString &text, const QString &ch);

    // The entry dictionary of one trash entry.
    QVariantMap entryDictionary(const QString &path, const QString &name);

private:
    void insertEntriesOf(const QString &folder);

    QDTrashFileNodeList m_content;
    QHash<QString, std::shared_ptr<QDTrashFileNode>> m_fileDic;
};

// The tree's permission text: "d" for a folder, "-" otherwise, then "rwx"-style letters for the
// owner, the group and the others (a folder with mode 0755 reads drwxr-xr-x).
QString treePermissionText(quint32 mode, bool isDirectory);

// Orders two texts by their position in a "|"-separated order text: -1, 0 or 1. A text's position
// is the last index at which it equals an element, 0 when it equals none.
int compareByListPosition(const QString &first, const QString &second, const QString &order);
