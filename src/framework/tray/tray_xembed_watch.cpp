/*
 * Follows which window owns the X11 system tray selection and reports when an owner appears or is
 * gone. The constructor looks up the atoms, selects root window events and installs a GDK filter
 * before its first refresh(). From then on filter_cb picks out the events that can change the
 * owner, and refresh() asks the server again and updates m_owner, the state they share. Where GDK
 * is built without X11, the members are stubs and create() returns null.
 */
#include "framework/tray/tray_xembed_watch.hpp"

#include <string>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace framework::detail {

std::unique_ptr<XembedTrayWatch> XembedTrayWatch::create(std::move_only_function<void()> on_change) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) {
        // The constructor is private, so std::make_unique could not call it.
        return std::unique_ptr<XembedTrayWatch>(new XembedTrayWatch(display, std::move(on_change)));
    }
#endif
    return nullptr;
}

#ifdef GDK_WINDOWING_X11

XembedTrayWatch::XembedTrayWatch(GdkDisplay* display, std::move_only_function<void()> on_change)
    : m_display(display), m_on_change(std::move(on_change)) {
    GdkScreen* screen = gdk_display_get_default_screen(display);
    // Each screen has its own selection: screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    m_selection = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
    m_manager_message = gdk_x11_get_xatom_by_name_for_display(display, "MANAGER");
    m_root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));

    // A new manager announces itself with a MANAGER message to the root window,
    // sent with StructureNotifyMask. Add that mask to what GDK already selected.
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(xdisplay, m_root, &attributes)) {
        XSelectInput(xdisplay, m_root, attributes.your_event_mask | StructureNotifyMask);
    }
    // A filter for all windows: the manager's window is foreign to GDK.
    gdk_window_add_filter(nullptr, filter_cb, this);
    // The result is dropped: a tray that already runs is recorded in m_owner without a call to
    // m_on_change.
    refresh();
}

XembedTrayWatch::~XembedTrayWatch() {
    // Function and data must match those given when the filter was added, or GDK would go on
    // calling it with a dangling pointer.
    gdk_window_remove_filter(nullptr, filter_cb, this);
}

bool XembedTrayWatch::refresh() {
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(m_display);
    const bool was_present = m_owner != 0;
    // The grab keeps the owner from going away between the query and the
    // XSelectInput, which would lose its DestroyNotify.
    gdk_x11_display_error_trap_push(m_display);
    XGrabServer(xdisplay);
    m_owner = XGetSelectionOwner(xdisplay, m_selection);
    if (m_owner != 0) XSelectInput(xdisplay, m_owner, StructureNotifyMask);
    XUngrabServer(xdisplay);
    // The ungrab waits in Xlib's buffer until flushed, and the server stays closed to other
    // clients until it arrives.
    XFlush(xdisplay);
    gdk_x11_display_error_trap_pop_ignored(m_display);
    // One owner replaced by another counts as no change, though m_owner now holds the new window.
    return was_present != (m_owner != 0);
}

GdkFilterReturn XembedTrayWatch::filter_cb(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<XembedTrayWatch*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    const bool manager_announced = event->type == ClientMessage && event->xclient.window == self->m_root &&
                                   event->xclient.message_type == self->m_manager_message &&
                                   static_cast<unsigned long>(event->xclient.data.l[1]) == self->m_selection;
    const bool manager_gone =
        event->type == DestroyNotify && self->m_owner != 0 && event->xdestroywindow.window == self->m_owner;
    // refresh() runs before the callback, so manager_present() already gives the new answer there.
    if ((manager_announced || manager_gone) && self->refresh() && self->m_on_change) self->m_on_change();
    return GDK_FILTER_CONTINUE;
}

#else

XembedTrayWatch::XembedTrayWatch(GdkDisplay* display, std::move_only_function<void()> on_change)
    : m_display(display), m_on_change(std::move(on_change)) {}
XembedTrayWatch::~XembedTrayWatch() = default;
bool XembedTrayWatch::refresh() {
    return false;
}
GdkFilterReturn XembedTrayWatch::filter_cb(GdkXEvent*, GdkEvent*, gpointer) {
    return GDK_FILTER_CONTINUE;
}

#endif

}  // namespace framework::detail
