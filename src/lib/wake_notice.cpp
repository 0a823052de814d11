/*
 * Listens for logind's PrepareForSleep signal and passes its waking half on to the page. The steps
 * are chained through callbacks: `attach` only asks for the bus, the reply keeps the connection
 * and subscribes, and a signal then goes through `on_signal` to `tell_page`. The object's own
 * address is the callbacks' user data, so it must not change.
 */
#include "lib/wake_notice.hpp"

#include <nlohmann/json.hpp>

#include "lib/lib.hpp"

namespace shell {
namespace {

constexpr const char* logind_name = "org.freedesktop.login1";
constexpr const char* logind_path = "/org/freedesktop/login1";
constexpr const char* manager_interface = "org.freedesktop.login1.Manager";

}  // namespace

WakeNotice::~WakeNotice() {
    // An id of 0 means that no subscription was made.
    if (m_bus && m_subscription != 0) g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
}

void WakeNotice::attach(framework::AppHandle app) {
    m_app.emplace(app);
    g_bus_get(
        G_BUS_TYPE_SYSTEM, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto& self = *static_cast<WakeNotice*>(data);
            glib::GErrorSlot error;
            self.m_bus.reset(g_bus_get_finish(result, error.out()));
            if (!self.m_bus) return;
            // A bus with no logind on it never sends the signal: nothing to tell.
            self.m_subscription = g_dbus_connection_signal_subscribe(
                self.m_bus.get(), logind_name, manager_interface, "PrepareForSleep", logind_path, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, &self, nullptr);
        },
        this);
}

void WakeNotice::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self) {
    // g_variant_get needs a value that matches its format string.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean going_to_sleep = TRUE;
    g_variant_get(parameters, "(b)", &going_to_sleep);
    // The signal carries true before the sleep and false after it.
    if (!going_to_sleep) static_cast<WakeNotice*>(self)->tell_page();
}

void WakeNotice::tell_page() {
    framework::Window* window = m_app ? m_app->get_window(main_window_label) : nullptr;
    if (window) window->post_to_page(nlohmann::json{{"kind", "woke"}}.dump());
}

}  // namespace shell
