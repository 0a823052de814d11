#pragma once
// An XEmbed system tray manager as far as a client can tell: a window on its
// own X connection that owns "_NET_SYSTEM_TRAY_S<screen>" and announces itself
// with a MANAGER message. It embeds nothing.

#include <string>

#include <X11/Xlib.h>

namespace tray_test {

class FakeXembedTray {
public:
    FakeXembedTray();
    FakeXembedTray(const FakeXembedTray&) = delete;
    FakeXembedTray& operator=(const FakeXembedTray&) = delete;
    /// Destroys the window, which ends the selection's ownership.
    ~FakeXembedTray();

private:
    Display* m_display;
    Window m_window;
};

}  // namespace tray_test
