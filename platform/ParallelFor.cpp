#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/Application.h"

namespace platform {

void parallelFor(size_t count, size_t maxThreads, const std::function<void(size_t)> &body)
{
    if (count == 0)
        return;
    std::atomic<size_t> next { 0 };
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++)
            body(i);
    };
    const size_t threads = std::min(count, std::max<size_t>(maxThreads, 1));
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        std::thread helper;
        if (!startThread(helper, work))
            break;
        helpers.push_back(std::move(helper));
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace platform
