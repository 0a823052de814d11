#pragma once
// Waiting for D-Bus and X effects in tests: the GTK main loop runs while a
// test waits, and every wait is bounded.

#include <chrono>
#include <functional>

#include <glib.h>

namespace tray_test {

/// Runs the default main context until `done()` holds or `timeout` passes;
/// returns `done()`.
inline bool run_main_loop_until(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    bool expired = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(timeout.count()),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(timer);
    return done();
}

/// Runs the default main context for `duration`, to let pending work settle.
inline void run_main_loop_for(std::chrono::milliseconds duration) {
    run_main_loop_until([] { return false; }, duration);
}

}  // namespace tray_test
