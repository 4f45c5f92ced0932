#include "platform/Clock.h"

#include <mutex>

namespace platform {

namespace {
std::mutex clockMutex;
std::function<QDateTime()> &clockOverride()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime currentDate()
{
    std::function<QDateTime()> clock;
    {
        std::lock_guard lock(clockMutex);
        clock = clockOverride();
    }
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

void setClockForTesting(std::function<QDateTime()> clock)
{
    std::lock_guard lock(clockMutex);
    clockOverride() = std::move(clock);
}

} // namespace platform
