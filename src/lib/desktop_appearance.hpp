#pragma once
// The desktop's light or dark preference for the page: asked by the page's
// `desktop_color_scheme` command, followed from then on with a message to the page.

#include <optional>

#include "appearance/portal_color_scheme.hpp"
#include "framework/app.hpp"

namespace shell {

class DesktopAppearance {
public:
    /// Main thread, at setup: the page its changes go to.
    void attach(framework::AppHandle app);

    /// Any thread: answers "dark" or "light", and from then on sends the page
    /// a "color-scheme" message at each change. Only a page that follows the
    /// desktop asks, so a page that never does costs nothing here.
    void answer(framework::Reply reply);

private:
    void tell_page(std::optional<std::uint32_t> portal);

    // Main thread only.
    std::optional<framework::AppHandle> m_app;
    appearance::PortalColorScheme m_portal;
};

}  // namespace shell
