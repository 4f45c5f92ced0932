#include "trash/QDTrashController.h"

#include "app/AppDelegate.h"
#include "platform/FileManager.h"
#include "platform/SizeText.h"
#include "trash/TrashPlaces.h"

namespace {

std::shared_ptr<QDTrashFileNode> nodeFromDictionary(const QString &name, const QVariantMap &dict)
{
    auto node = std::make_shared<QDTrashFileNode>();
    node->setTheFileName(name);
    node->setTheFileSize(dict.value(QStringLiteral("FileSize")).toString());
    node->setTheFilePermission(dict.value(QStringLiteral("Permission")).toString());
    node->setTheOrignalpath(dict.value(QStringLiteral("OrigFilePath")).toString());
    return node;
}

// The index at which a component stands in a level: the first node of that name (a match), or
// the first node that sorts after it, or the end.
qsizetype placeInLevel(const QDTrashFileNodeList &level, const QString &component, bool *match)
{
    *match = false;
    for (size_t i = 0; i < level.size(); ++i) {
        const int order = QString::localeAwareCompare(component, level[i]->theFileName());
        if (order == 0) {
            *match = true;
            return qsizetype(i);
        }
        if (order < 0)
            return qsizetype(i);
    }
    return qsizetype(level.size());
}

} // namespace

QDTrashController::QDTrashController() = default;

QString treePermissionText(quint32 mode, bool isDirectory)
{
    static const char *const letters[8]
        = { "---", "--x", "-w-", "-wx", "r--", "r-x", "rw-", "rwx" };
    QString text = isDirectory ? QStringLiteral("d") : QStringLiteral("-");
    for (const int shift : { 6, 3, 0 })
        text += QLatin1String(letters[(mode >> shift) & 7]);
    return text;
}

int compareByListPosition(const QString &first, const QString &second, const QString &order)
{
    const QStringList elements = order.split(QLatin1Char('|'));
    auto position = [&](const QString &text) {
        qsizetype found = 0;
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (elements.at(i) == text)
                found = i;
        }
        return found;
    };
    const qsizetype a = position(first);
    const qsizetype b = position(second);
    return a == b ? 0 : (a > b ? 1 : -1);
}

QString QDTrashController::getFilePermissionwithPath(const QString &path)
{
    const auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(path);
    if (!attributes)
        return {};
    return treePermissionText(attributes->permissions, attributes->isDirectory);
}

QString QDTrashController::SubstringToCh_TheChar(const QString &text, const QString &ch)
{
    const QString rest = text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
    const qsizetype at = rest.indexOf(ch);
    if (at <= 0)
        return {};
    return rest.left(at);
}

QString QDTrashController::SubstringFromCh_TheChar(const QString &text, const QString &ch)
{
    const QString rest = text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
    const qsizetype at = rest.indexOf(ch);
    if (at < 0)
        return {};
    return rest.mid(at);
}

void QDTrashController::saveNode(const std::shared_ptr<QDTrashFileNode> &node)
{
    m_fileDic.insert(node->theFileName(), node);
}

void QDTrashController::addFileNode_FileDict(
    const std::shared_ptr<QDTrashFileNode> &node, const QVariantMap &dict)
{
    node->addChildren(nodeFromDictionary(dict.value(QStringLiteral("Name")).toString(), dict));
}

void QDTrashController::addFolder_withFolder_withDict(
    const QString &path, bool isFolder, const QVariantMap &dict)
{
    QString relative = path;
    relative.remove(homeTrashPath() + QLatin1Char('/'));
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);

    auto makeLeaf = [&](const QString &name, const std::shared_ptr<QDTrashFileNode> &parent) {
        auto leaf = nodeFromDictionary(name, dict);
        leaf->setParent(parent);
        addFileNode_FileDict(leaf, dict);
        saveNode(leaf);
        leaf->setIsLeaf(true);
        return leaf;
    };

    if (!relative.contains(QLatin1Char('/'))) {
        if (!isFolder)
            m_content.insert(m_content.begin(), makeLeaf(relative, nullptr));
        return;
    }

    QDTrashFileNodeList *level = &m_content;
    std::shared_ptr<QDTrashFileNode> above;
    QString rest = relative;
    while (!rest.isEmpty()) {
        const QString component = SubstringToCh_TheChar(rest, QStringLiteral("/"));
        const QString tail = SubstringFromCh_TheChar(rest, QStringLiteral("/"));
        if (component.isEmpty())
            break; // the last component stands alone: the leaf was made one level up
        const QString last = tail.mid(1);
        const bool tailIsLast = !last.isEmpty() && !last.contains(QLatin1Char('/'));

        bool match = false;
        const qsizetype place = placeInLevel(*level, component, &match);
        std::shared_ptr<QDTrashFileNode> node;
        if (match) {
            node = (*level)[size_t(place)];
            if (tailIsLast) {
                // Below an existing node a folder entry gets a node of its own too.
                node->addChildren(makeLeaf(last, node));
            }
            node->setIsLeaf(false);
        } else {
            node = nodeFromDictionary(component, dict);
            node->setParent(above);
            level->insert(level->begin() + place, node);
            if (tailIsLast)
                node->addChildren(makeLeaf(last, node));
        }
        if (tailIsLast)
            break;
        above = node;
        level = &node->children();
        rest = tail;
    }
}

QVariantMap QDTrashController::entryDictionary(const QString &path, const QString &name)
{
    AppDelegate *app = AppDelegate::GetAppControllor();
    const quint64 size = app ? app->fastFolderSizeAtFilePath(path) : measurePathSize(path);
    const QString shown = name.startsWith(QLatin1Char('.')) ? name.mid(1) : name;
    QString origin;
    if (!shown.startsWith(QLatin1Char('.')))
        origin = app ? app->getOrigFilePath(shown) : QStringLiteral("--");
    return {
        { QStringLiteral("Name"), shown },
        { QStringLiteral("FileSize"), platform::sizeTextString(size) },
        { QStringLiteral("FileSizeNum"), QVariant::fromValue<quint64>(size) },
        { QStringLiteral("Permission"), getFilePermissionwithPath(path) },
        { QStringLiteral("OrigFilePath"), origin },
    };
}

void QDTrashController::insertEntriesOf(const QString &folder)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    for (const QString &name : files.contentsOfDirectoryAtPath(folder)) {
        const QString path = QStringLiteral("%1/%2").arg(folder, name);
        if (!files.fileExistsAtPath(path))
            continue;
        const auto attributes = files.attributesOfItemAtPath(path);
        const bool isFolder = attributes && attributes->isDirectory;
        addFolder_withFolder_withDict(path, isFolder, entryDictionary(path, name));
        if (isFolder)
            EraseFileDirectoryPath_withNode(path, nullptr);
    }
}

void QDTrashController::addTrashTreeList()
{
    insertEntriesOf(homeTrashPath());
}

void QDTrashController::EraseFileDirectoryPath_withNode(
    const QString &folderPath, const std::shared_ptr<QDTrashFileNode> &node)
{
    Q_UNUSED(node);
    insertEntriesOf(folderPath);
}
