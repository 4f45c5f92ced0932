#include "tests/support/DesktopFixtures.h"

#include <QTest>

#include <memory>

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

platform::SizedImage madeFileIcon(const JXFileNode &record)
{
    const auto came = std::make_shared<bool>(false);
    record.fileIcon([came] { *came = true; });
    if (record.isFileIconPending())
        (void)QTest::qWaitFor([&] { return *came; }, 30000);
    return record.fileIcon();
}

bool setModificationTime(const QString &path, qint64 seconds)
{
    const timeval times[2] = { { time_t(seconds), 0 }, { time_t(seconds), 0 } };
    return lutimes(platform::encodePath(path).constData(), times) == 0;
}

} // namespace testsupport
