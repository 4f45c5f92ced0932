#include "autoempty/ProtectionTest.h"

#include "desktop/DesktopRecord.h"
#include "platform/FileManager.h"

bool extensionEntryMatches(const QString &entry, const QString &extension)
{
    const QByteArray a = entry.toUtf8();
    const QByteArray b = extension.toUtf8();
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a.at(i)) != fold(b.at(i)))
            return false;
    }
    return true;
}

bool isProtectedTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists)
{
    bool matched = false;
    const QString extension = pathExtension(path);
    for (const QString &entry : lists.extensions) {
        if (extensionEntryMatches(entry, extension)) {
            matched = true;
            break;
        }
    }
    if (!matched && location != QLatin1String("--")) {
        for (const QString &entry : lists.folders) {
            if (!entry.isEmpty() && location.contains(entry, Qt::CaseInsensitive)) {
                matched = true;
                break;
            }
        }
    }
    return matched && platform::FileManager::defaultManager().fileExistsAtPath(path);
}
