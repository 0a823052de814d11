#pragma once
// Watches whether an XEmbed system tray runs on the X11 display: the owner of
// the "_NET_SYSTEM_TRAY_S<screen>" selection. The indicator library falls back
// to such a tray when no StatusNotifierWatcher is on the session bus.

#include <functional>
#include <memory>

#include <gdk/gdk.h>

namespace framework::detail {

class XembedTrayWatch {
public:
    /// Watches the default display, calling `on_change` on the main thread when a
    /// tray manager appears or goes away. Null when the display is not X11.
    static std::unique_ptr<XembedTrayWatch> create(std::move_only_function<void()> on_change);

    XembedTrayWatch(const XembedTrayWatch&) = delete;
    XembedTrayWatch& operator=(const XembedTrayWatch&) = delete;
    ~XembedTrayWatch();

    bool manager_present() const { return m_owner != 0; }

private:
    XembedTrayWatch(GdkDisplay* display, std::move_only_function<void()> on_change);
    /// Reads the selection owner again; returns whether presence changed.
    bool refresh();
    static GdkFilterReturn filter_cb(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    GdkDisplay* m_display;
    std::move_only_function<void()> m_on_change;
    // X11 atoms and windows (XIDs), kept as plain integers so that this header
    // does not pull in Xlib's macros.
    unsigned long m_root = 0;
    unsigned long m_selection = 0;
    unsigned long m_manager_message = 0;
    unsigned long m_owner = 0;
};

}  // namespace framework::detail
