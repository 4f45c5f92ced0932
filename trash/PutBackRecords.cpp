#include "app/AppDelegate.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "trash/PutBackList.h"
#include "trash/TrashPlaces.h"

void AppDelegate::ScanUserTrashDSStoreFilePath()
{
    // Read without the lock; swap the new list in under it, so that a lookup sees the old list or
    // the new one, never one in between.
    const QString path = homeTrashRecordFilePath();
    PutBackList fresh = PutBackList::fromRecordFilePath(path);
    if (fresh.recordFile() == PutBackList::RecordFile::Unreadable)
        platform::log(QStringLiteral("The Trash's records could not be read: %1 %2")
                          .arg(path, fresh.unreadableReason()));
    std::lock_guard lock(TrashOrigPathLock);
    *TrashOrigPathArray = std::move(fresh);
}

QString AppDelegate::getOrigFilePath(const QString &name)
{
    bool recordsWhole = true;
    return getOrigFilePath(name, &recordsWhole);
}

QString AppDelegate::getOrigFilePath(const QString &name, bool *recordsWhole)
{
    const QString root = platform::systemRoot();
    std::lock_guard lock(TrashOrigPathLock);
    *recordsWhole = TrashOrigPathArray->recordFile() != PutBackList::RecordFile::Unreadable;
    return TrashOrigPathArray->locationFor(name, root);
}
