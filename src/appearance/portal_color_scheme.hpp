#pragma once
// The desktop portal's "color-scheme" setting on the session bus, read and
// followed asynchronously. Main thread only: the answers arrive on the main loop.

#include <cstdint>
#include <functional>
#include <optional>

#include <gio/gio.h>

#include "glib/glib_handle.hpp"

namespace appearance {

class PortalColorScheme {
public:
    /// A value as portal_value() reads it; none when the portal gave no answer in time.
    using Answer = std::move_only_function<void(std::optional<std::uint32_t>)>;

    PortalColorScheme() = default;
    PortalColorScheme(const PortalColorScheme&) = delete;
    PortalColorScheme& operator=(const PortalColorScheme&) = delete;
    ~PortalColorScheme();

    /// Asks the portal (ReadOne, or Read where the portal has no ReadOne) and
    /// calls `done` once, within a second at most.
    void read(Answer done);

    /// Calls `changed` with each value the portal announces from now on. Only
    /// the first call subscribes; later ones do nothing.
    void follow(std::function<void(std::optional<std::uint32_t>)> changed);

private:
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);

    bool m_following = false;
    std::function<void(std::optional<std::uint32_t>)> m_changed;
    glib::GObjectPtr<GDBusConnection> m_bus;
    guint m_subscription = 0;
};

}  // namespace appearance
