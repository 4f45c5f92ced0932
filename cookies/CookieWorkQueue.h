#pragma once

#include <functional>
#include <memory>

// The one worker of the cookie viewer: reads, exports and clearings run on it one at a time, in
// the order they were asked for. A request made while another runs waits its turn; none is lost.
//
// A job hands its result to the main thread with performOnMainAndWait(). When the queue goes
// (the application object ends), jobs not yet started are dropped, a hand-over still waiting is
// given up without running, and the job that runs is waited for.
class CookieWorkQueue
{
public:
    CookieWorkQueue();
    ~CookieWorkQueue();
    CookieWorkQueue(const CookieWorkQueue &) = delete;
    CookieWorkQueue &operator=(const CookieWorkQueue &) = delete;

    // False, with the job dropped unrun, when the queue is going away or the system gives no
    // thread for its worker (logged); a later request tries again.
    bool enqueue(std::function<void()> job);

    // From a job: runs fn on the main thread and waits for it. False, without running fn, when
    // the queue is going away.
    bool performOnMainAndWait(const std::function<void()> &fn);

    // The jobs queued or running. From a hand-over, the job handing over counts.
    int outstanding() const;
    bool isIdle() const { return outstanding() == 0; }

    // Tests: called on the worker, with the queue locked, once a hand-over has been posted and
    // its job is about to wait for it; the queue cannot go away before that wait has begun. The
    // hook must not call the queue.
    void setHandOverWaitHookForTesting(std::function<void()> hook);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
