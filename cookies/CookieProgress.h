#pragma once

class AppDelegate;

// The cookie pane's spinner: shown and animated when a cookie job is asked for; hidden by the
// job's main-thread end unless another job waits its turn.
void showCookieProgress(AppDelegate *app);
void hideCookieProgress(AppDelegate *app);
