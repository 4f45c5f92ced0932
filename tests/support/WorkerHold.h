#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "trash/ForcedEmptying.h"

namespace testsupport {

// Holds the forced-emptying worker at one of its named points until the test releases it (or the
// hold goes away), so that a test can act while a run is under way.
class WorkerHold
{
public:
    explicit WorkerHold(const char *point)
        : m_state(std::make_shared<State>())
    {
        m_state->point = QString::fromLatin1(point);
        // The hook keeps the state alive: the worker may still be leaving it after the hold is
        // gone.
        setForcedEmptyingCheckpointForTesting([state = m_state](const char *reached) {
            if (state->point != QLatin1String(reached))
                return;
            std::unique_lock lock(state->mutex);
            state->reached = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&state] { return state->released; });
        });
    }
    ~WorkerHold()
    {
        release();
        setForcedEmptyingCheckpointForTesting(nullptr);
    }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    bool waitUntilReached(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, timeout, [this] { return m_state->reached; });
    }
    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        QString point;
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace testsupport
