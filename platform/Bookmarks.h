#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Security-scoped bookmarks. This platform has no sandbox, so a bookmark only has to find its item
// again and to notice when the item at that path is no longer the one that was chosen: the data is
// a small binary property list holding the path's bytes and the device and inode the item had.
constexpr unsigned BookmarkCreationWithSecurityScope = 1u << 11; // 2048
constexpr unsigned BookmarkResolutionWithSecurityScope = 1u << 10; // 1024

// Empty (and the reason in *error) when the item cannot be examined.
QByteArray bookmarkDataForPath(const QString &path, unsigned options, QString *error = nullptr);

// The bookmarked path; empty (and the reason in *error) when the data is not a bookmark, the item
// is gone, or the item now at that path has another device or inode. *isStale is always false:
// a bookmark that still resolves needs no renewal here.
QString resolveBookmarkData(
    const QByteArray &data, unsigned options, bool *isStale = nullptr, QString *error = nullptr);

// Access needs no grant here: both do nothing; starting answers true.
bool startAccessingSecurityScopedResource(const QString &path);
void stopAccessingSecurityScopedResource(const QString &path);

} // namespace platform
