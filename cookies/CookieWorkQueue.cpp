#include "cookies/CookieWorkQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Application.h"

struct CookieWorkQueue::State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    int outstanding = 0;
    bool stopping = false;
    // The hand-over waiting for the main thread, if any, and whether it has been dealt with.
    const std::function<void()> *handOver = nullptr;
    bool handOverDone = false;
    bool handOverRan = false;
    std::function<void()> handOverWaitHook;
    std::thread worker;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            --outstanding;
            changed.notify_all();
        }
    }

    // On the main thread: runs the waiting hand-over, unless the queue is stopping.
    void runHandOver()
    {
        std::unique_lock lock(mutex);
        if (!handOver || handOverDone)
            return;
        const std::function<void()> *fn = handOver;
        lock.unlock();
        (*fn)();
        lock.lock();
        handOverDone = true;
        handOverRan = true;
        changed.notify_all();
    }
};

CookieWorkQueue::CookieWorkQueue()
    : m_state(std::make_shared<State>())
{ }

CookieWorkQueue::~CookieWorkQueue()
{
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    m_state->jobs.clear();
    m_state->handOverDone = true; // a waiting hand-over is given up
    m_state->changed.notify_all();
    lock.unlock();
    if (m_state->worker.joinable())
        m_state->worker.join();
}

bool CookieWorkQueue::enqueue(std::function<void()> job)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopping)
        return false;
    if (!m_state->worker.joinable()
        && !platform::startThreadOrLog(m_state->worker, [state = m_state.get()] { state->run(); }))
        return false;
    m_state->jobs.push_back(std::move(job));
    ++m_state->outstanding;
    m_state->changed.notify_all();
    return true;
}

bool CookieWorkQueue::performOnMainAndWait(const std::function<void()> &fn)
{
    if (platform::isMainThread()) {
        fn();
        return true;
    }
    std::unique_lock lock(m_state->mutex);
    if (m_state->stopping)
        return false;
    m_state->handOver = &fn;
    m_state->handOverDone = false;
    m_state->handOverRan = false;
    platform::performOnMainThread([state = m_state] { state->runHandOver(); });
    if (m_state->handOverWaitHook)
        m_state->handOverWaitHook();
    m_state->changed.wait(lock, [this] { return m_state->handOverDone; });
    const bool ran = m_state->handOverRan;
    m_state->handOver = nullptr;
    return ran;
}

int CookieWorkQueue::outstanding() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->outstanding;
}

void CookieWorkQueue::setHandOverWaitHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(m_state->mutex);
    m_state->handOverWaitHook = std::move(hook);
}
