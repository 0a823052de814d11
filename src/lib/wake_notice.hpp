#pragma once
// The computer waking from sleep, as logind announces it on the system bus,
// told to the page. The monotonic clock the page's timers count on stands
// still while the computer sleeps, so on waking nothing falls due by itself.

#include <optional>

#include <gio/gio.h>

#include "framework/app.hpp"
#include "glib/glib_handle.hpp"

namespace shell {

class WakeNotice {
public:
    WakeNotice() = default;
    WakeNotice(const WakeNotice&) = delete;
    WakeNotice& operator=(const WakeNotice&) = delete;
    ~WakeNotice();

    /// Main thread, at setup: from now on, sends the page a "woke" message
    /// each time logind's PrepareForSleep says the sleep is over. Without a
    /// system bus or logind nothing happens, and nothing fails.
    void attach(framework::AppHandle app);

private:
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);
    void tell_page();

    // Main thread only.
    std::optional<framework::AppHandle> m_app;
    glib::GObjectPtr<GDBusConnection> m_bus;
    guint m_subscription = 0;
};

}  // namespace shell
