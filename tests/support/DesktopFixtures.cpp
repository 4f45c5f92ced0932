#include "tests/support/DesktopFixtures.h"

#include <sys/time.h>

#include "platform/PathCodec.h"

namespace testsupport {

QStringList recordNames(const JXFileNodeList &records)
{
    QStringList names;
    for (const auto &record : records)
        names.append(record->fileName());
    return names;
}

bool setModificationTime(const QString &path, qint64 seconds)
{
    const timeval times[2] = { { time_t(seconds), 0 }, { time_t(seconds), 0 } };
    return lutimes(platform::encodePath(path).constData(), times) == 0;
}

} // namespace testsupport
