#include "trash/TrashPermission.h"

QString permissionText(quint32 mode, bool isDirectory)
{
    static const char *const letters[8] = { "-", "x", "w", "wx", "r", "rx", "rw", "rwx" };
    QString text = isDirectory ? QStringLiteral("d") : QString();
    for (const int shift : { 6, 3, 0 })
        text += QLatin1String(letters[(mode >> shift) & 7]);
    return QStringLiteral("%1(%2)").arg(qint32(mode)).arg(text);
}
