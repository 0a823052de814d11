#include "desktop_notifications/desktop_notifications.hpp"

#include <gio/gio.h>

#include "desktop_notifications/notification_text.hpp"
#include "glib/glib_handle.hpp"
#include "identity/app_identity.hpp"

namespace desktop_notifications {
namespace {

using Clock = std::chrono::steady_clock;
using VariantPtr = glib::GHandle<GVariant, g_variant_unref>;

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";

/// One notification's calls, which share one answer limit between them.
class Exchange {
public:
    Exchange(GDBusConnection* bus, std::chrono::seconds limit)
        : m_bus(bus), m_limit(limit), m_deadline(Clock::now() + limit) {}

    /// Calls `method` with what is left of the limit, consuming a floating
    /// `parameters`; the reply, or the rejection text.
    std::expected<VariantPtr, std::string> call(const char* method, GVariant* parameters, const char* reply_type) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0) {
            if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
            return std::unexpected(too_late());
        }
        glib::GErrorSlot error;
        VariantPtr reply(g_dbus_connection_call_sync(m_bus, service_name, service_path, service_name, method,
                                                     parameters, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                                     static_cast<gint>(left.count()), nullptr, error.out()));
        if (reply) return reply;
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return std::unexpected(too_late());
        return std::unexpected(not_taken(error));
    }

    static std::string not_taken(const glib::GErrorSlot& error) {
        return "The desktop did not take the notification: " + error.message("no notification service");
    }

private:
    std::string too_late() const {
        return "The desktop's notification service did not answer within " + std::to_string(m_limit.count()) + " s";
    }

    GDBusConnection* m_bus;
    std::chrono::seconds m_limit;
    Clock::time_point m_deadline;
};

/// Whether the `(as)` answer of GetCapabilities lists `capability`.
bool lists(GVariant* capabilities, std::string_view capability) {
    GVariantIter* names = nullptr;
    g_variant_get(capabilities, "(as)", &names);
    bool found = false;
    for (const gchar* name = nullptr; !found && g_variant_iter_loop(names, "&s", &name);) found = capability == name;
    g_variant_iter_free(names);
    return found;
}

}  // namespace

std::expected<void, std::string> DesktopNotifications::show(std::string_view summary, std::string_view body) const {
    glib::GErrorSlot error;
    // The process's shared connection, made on first use.
    const auto bus =
        glib::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) return std::unexpected(Exchange::not_taken(error));
    Exchange exchange(bus.get(), m_answer_limit);

    // Asked for each notification: the desktop may replace its service while the app runs.
    const auto capabilities = exchange.call("GetCapabilities", nullptr, "(as)");
    if (!capabilities) return std::unexpected(capabilities.error());
    const bool reads_markup = lists(capabilities->get(), "body-markup");

    const std::string name(identity::product_name);
    const std::string icon(identity::identifier);
    const std::string summary_sent = summary_text(summary);
    const std::string body_sent = body_text(body, reads_markup);
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the desktop group the notification under the application's entry.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(icon.c_str()));
    const gchar* const no_actions[] = {nullptr};
    // Replaces no earlier notification (id 0); the service picks how long it shows (-1).
    GVariant* notification = g_variant_new("(susss^asa{sv}i)", name.c_str(), 0u, icon.c_str(), summary_sent.c_str(),
                                           body_sent.c_str(), no_actions, &hints, -1);
    if (auto sent = exchange.call("Notify", notification, "(u)"); !sent) return std::unexpected(sent.error());
    return {};
}

}  // namespace desktop_notifications
