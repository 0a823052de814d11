/*
 * Answers the page's question about light or dark and passes on later changes. Both paths end in
 * `scheme_text`, which weighs the portal's value together with the GTK theme name. `answer` hops
 * to the main thread, where `m_portal`, `m_app` and GTK are used.
 */
#include "lib/desktop_appearance.hpp"

#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "appearance/color_scheme.hpp"
#include "framework/main_thread.hpp"
#include "glib/glib_handle.hpp"
#include "lib/lib.hpp"

namespace shell {
namespace {

/// Main thread: the GTK theme's name, which says "-dark" where the portal says nothing.
std::string gtk_theme_name() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return {};
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    // `g_object_get` hands out a newly allocated copy of the string, so it is owned here and freed
    // on return.
    const glib::GCharPtr owned(name);
    return owned ? std::string(owned.get()) : std::string();
}

std::string scheme_text(std::optional<std::uint32_t> portal) {
    return std::string(appearance::scheme_name(appearance::scheme_of(portal, gtk_theme_name())));
}

}  // namespace

void DesktopAppearance::attach(framework::AppHandle app) {
    m_app.emplace(app);
}

void DesktopAppearance::answer(framework::Reply reply) {
    framework::post_to_main_thread([this, reply = std::move(reply)]() mutable {
        // Following starts before the read, so a change during the read is not missed.
        m_portal.follow([this](std::optional<std::uint32_t> portal) { tell_page(portal); });
        m_portal.read([reply = std::move(reply)](std::optional<std::uint32_t> portal) mutable {
            reply.resolve(nlohmann::json(scheme_text(portal)).dump());
        });
    });
}

void DesktopAppearance::tell_page(std::optional<std::uint32_t> portal) {
    // Without an attached app or a main window the change is dropped.
    framework::Window* window = m_app ? m_app->get_window(main_window_label) : nullptr;
    if (!window) return;
    window->post_to_page(nlohmann::json{{"kind", "color-scheme"}, {"scheme", scheme_text(portal)}}.dump());
}

}  // namespace shell
