#include "autoempty/ProtectionTest.h"

#include "platform/FileManager.h"
#include "platform/PathComponents.h"

namespace {
bool equalFoldingAscii(const QString &left, const QString &right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a.at(i)) != fold(b.at(i)))
            return false;
    }
    return true;
}
} // namespace

QString extensionOfEntry(const QString &entry)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.startsWith(QLatin1String("*.")))
        return trimmed.mid(2);
    if (trimmed.startsWith(QLatin1Char('.')))
        return trimmed.mid(1);
    return trimmed;
}

bool extensionEntryMatches(const QString &entry, const QString &extension)
{
    // As typed too, so that a stored entry protects at least what it always did.
    return equalFoldingAscii(extensionOfEntry(entry), extension)
        || equalFoldingAscii(entry, extension);
}

bool isProtectedTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists)
{
    bool matched = false;
    const QString extension = platform::pathExtension(path);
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
