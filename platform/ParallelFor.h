#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Calls body(i) exactly once for every i in [0, count) and returns when every call has returned.
// The calls run on up to maxThreads threads at once (never more than count): the calling thread
// and the ones it starts for the run. Each thread takes the next index, in order, when it is free.
// Where the system gives no more threads (startThread refuses), the threads there are share the
// work, down to the calling thread alone. body runs on several threads at once and must not throw.
void parallelFor(size_t count, size_t maxThreads, const std::function<void(size_t)> &body);

} // namespace platform
