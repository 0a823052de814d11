/*
 * Poses as the tray manager of the default screen for as long as the object lives.
 */
#include "fake_xembed_tray.hpp"

#include <stdexcept>

namespace tray_test {

FakeXembedTray::FakeXembedTray() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) throw std::runtime_error("cannot open the X display");
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);
    m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(m_display, name.c_str(), False);
    // Ownership comes before the announcement, because a client that receives MANAGER asks for the
    // selection's owner.
    XSetSelectionOwner(m_display, selection, m_window, CurrentTime);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(m_window);
    // Reaches the clients that selected StructureNotifyMask on the root window.
    XSendEvent(m_display, root, False, StructureNotifyMask, &event);
    // Waits until the server has handled the requests, so the tray is in place when the
    // constructor returns.
    XSync(m_display, False);
}

FakeXembedTray::~FakeXembedTray() {
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    XCloseDisplay(m_display);
}

}  // namespace tray_test
