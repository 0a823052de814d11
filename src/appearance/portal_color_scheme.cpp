/*
 * Reads one portal setting asynchronously and passes on its later changes. A read is one
 * heap-allocated request handed from callback to callback: bus lookup, ReadOne, then Read if
 * ReadOne failed for a reason other than a timeout; each way out goes through `finish`. Following
 * is independent of reads: it keeps its own bus reference and subscription, which the destructor
 * ends, and hands matching signals to the stored callback.
 */
#include "appearance/portal_color_scheme.hpp"

#include <memory>
#include <string_view>

#include "appearance/color_scheme.hpp"

namespace appearance {
namespace {

using VariantPtr = glib::GHandle<GVariant, g_variant_unref>;

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* setting_namespace = "org.freedesktop.appearance";
constexpr const char* setting_key = "color-scheme";
constexpr gint64 answer_limit_us = G_USEC_PER_SEC;

/// One read: its answer and the second it has, across the bus lookup and both methods.
struct Request {
    PortalColorScheme::Answer done;
    // Fixed when the request is made, so if the bus lookup takes 300 ms, the first call has about
    // 700 ms left.
    gint64 deadline = g_get_monotonic_time() + answer_limit_us;
    glib::GObjectPtr<GDBusConnection> bus;

    // Rounds towards zero: with 999 µs left this gives 0, which `call` takes as expired.
    gint left_ms() const { return static_cast<gint>((deadline - g_get_monotonic_time()) / 1000); }
};

using RequestPtr = std::unique_ptr<Request>;

// Takes ownership, so the request and its bus reference are freed once `done` has run.
void finish(RequestPtr request, std::optional<std::uint32_t> value) {
    request->done(value);
}

void call(RequestPtr request, const char* method, GAsyncReadyCallback callback) {
    const gint left = request->left_ms();
    // A negative rest must not reach GDBus, which reads a timeout of -1 as its own default.
    if (left <= 0) return finish(std::move(request), std::nullopt);
    // Fetched beforehand because arguments are evaluated in no fixed order: `release()` could
    // empty `request` before its bus was read. From there the callback owns the request.
    GDBusConnection* bus = request->bus.get();
    g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, method,
                           g_variant_new("(ss)", setting_namespace, setting_key), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           left, nullptr, callback, request.release());
}

VariantPtr reply_of(GObject* source, GAsyncResult* result, glib::GErrorSlot& error) {
    return VariantPtr(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    RequestPtr request(static_cast<Request*>(data));
    glib::GErrorSlot error;
    const auto reply = reply_of(source, result, error);
    finish(std::move(request), reply ? portal_value(reply.get()) : std::nullopt);
}

void on_read_one(GObject* source, GAsyncResult* result, gpointer data) {
    RequestPtr request(static_cast<Request*>(data));
    glib::GErrorSlot error;
    const auto reply = reply_of(source, result, error);
    // Any reply ends the read, even one of an unexpected shape, which gives none; only an error
    // can lead on to Read.
    if (reply) return finish(std::move(request), portal_value(reply.get()));
    // An older portal has Read only; a portal that did not answer in time gets no second try.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return finish(std::move(request), std::nullopt);
    // Read gets only what ReadOne left: after a failure at 200 ms, about 800 ms.
    call(std::move(request), "Read", on_read);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    RequestPtr request(static_cast<Request*>(data));
    glib::GErrorSlot error;
    request->bus.reset(g_bus_get_finish(result, error.out()));
    if (!request->bus) return finish(std::move(request), std::nullopt);
    call(std::move(request), "ReadOne", on_read_one);
}

}  // namespace

PortalColorScheme::~PortalColorScheme() {
    // The id is valid only on the connection that issued it, hence the kept `m_bus`; 0 means
    // nothing was subscribed.
    if (m_bus && m_subscription != 0) g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
}

void PortalColorScheme::read(Answer done) {
    auto request = std::make_unique<Request>();
    request->done = std::move(done);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, request.release());
}

void PortalColorScheme::follow(std::function<void(std::optional<std::uint32_t>)> changed) {
    if (m_following) return;
    // Set before the lookup completes, so a second call in the meantime neither subscribes again
    // nor replaces `m_changed`.
    m_following = true;
    m_changed = std::move(changed);
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto& self = *static_cast<PortalColorScheme*>(data);
            glib::GErrorSlot error;
            self.m_bus.reset(g_bus_get_finish(result, error.out()));
            // Without a session bus there is nothing to follow: the read answers from GTK's theme.
            if (!self.m_bus) return;
            // The namespace is matched against the signal's first argument; the key is left for
            // `on_signal` to check.
            self.m_subscription = g_dbus_connection_signal_subscribe(
                self.m_bus.get(), portal_name, settings_interface, "SettingChanged", portal_path, setting_namespace,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, &self, nullptr);
        },
        this);
}

void PortalColorScheme::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self) {
    // `g_variant_get` below requires exactly this shape, so other signals are dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // `&s` borrows both strings from `parameters`, while `v` yields a new reference that `owned`
    // releases on the early return too.
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    const VariantPtr owned(value);
    if (std::string_view(space) != setting_namespace || std::string_view(key) != setting_key) return;
    static_cast<PortalColorScheme*>(self)->m_changed(portal_value(owned.get()));
}

}  // namespace appearance
