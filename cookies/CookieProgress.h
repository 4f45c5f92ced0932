#pragma once

#include <functional>

class AppDelegate;

// The cookie pane's spinner: shown and animated when a cookie job is asked for; hidden by the
// job's main-thread end unless another job waits its turn.
void showCookieProgress(AppDelegate *app);
void hideCookieProgress(AppDelegate *app);
// Shows the spinner and queues the job on the cookie worker; where the job cannot be queued (no
// thread for the worker), the spinner goes again and nothing runs.
void startCookieJob(AppDelegate *app, std::function<void()> job);
