// title-watch TITLE TIMEOUT_MS PROGRAM [ARGS...]
//
// Starts PROGRAM and reports how long it took until one of its windows bore
// TITLE, read from the X server as a window manager or a user would, and
// until that window was next drawn. Prints "pid N" once the program is
// started, "ms T" when the title appears and "drawn T" at the first change of
// the window's pixels after that. The program is left running; its owner ends
// it.
//
// Event-driven rather than polled: polling with xdotool from outside costs a
// process per look, which on a small machine slows the very start it times.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

extern char** environ;

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
    void operator()(unsigned char* data) const { XFree(data); }
};

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Swallows the BadWindow of a window that is gone before we look at it.
int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

std::string text_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &raw) != Success) {
        return {};
    }
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (!data || format != 8) return {};
    return std::string(reinterpret_cast<const char*>(data.get()), count);
}

class TitleWatch {
public:
    TitleWatch(Display* display, std::string_view title)
        : m_display(display), m_title(title), m_net_wm_name(XInternAtom(display, "_NET_WM_NAME", False)) {}

    /// Starts following a window's name and drawing; tells whether its name already matches.
    bool follow(Window window) {
        XSelectInput(m_display, window, PropertyChangeMask);
        // Made before the window is first drawn, so no drawing is missed.
        XDamageCreate(m_display, window, XDamageReportNonEmpty);
        return matches(window);
    }

    bool matches(Window window) {
        return text_property(m_display, window, m_net_wm_name) == m_title ||
               text_property(m_display, window, XA_WM_NAME) == m_title;
    }

    bool is_name(Atom property) const { return property == m_net_wm_name || property == XA_WM_NAME; }

private:
    Display* m_display;
    std::string m_title;
    Atom m_net_wm_name;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: title-watch TITLE TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string_view title = argv[1];
    const double timeout_ms = std::strtod(argv[2], nullptr);

    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "title-watch: cannot open the display\n");
        return 2;
    }
    int damage_event = 0;
    int damage_error = 0;
    if (!XDamageQueryExtension(display.get(), &damage_event, &damage_error)) {
        std::fprintf(stderr, "title-watch: the display has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_errors);
    const Window root = DefaultRootWindow(display.get());
    // Toplevels are created as children of the root before any reparenting.
    XSelectInput(display.get(), root, SubstructureNotifyMask);
    XSync(display.get(), False);
    TitleWatch watch(display.get(), title);

    const double start = now_ms();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[3], nullptr, nullptr, &argv[3], environ) != 0) {
        std::fprintf(stderr, "title-watch: cannot start %s\n", argv[3]);
        return 2;
    }
    std::printf("pid %d\n", static_cast<int>(pid));
    std::fflush(stdout);

    pollfd connection{ConnectionNumber(display.get()), POLLIN, 0};
    Window titled = None;
    while (true) {
        while (XPending(display.get()) > 0) {
            XEvent event;
            XNextEvent(display.get(), &event);
            if (event.type == damage_event + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                // Clearing the damage asks for the next report.
                XDamageSubtract(display.get(), damage.damage, None, None);
                if (titled != None && damage.drawable == titled) {
                    std::printf("drawn %.1f\n", now_ms() - start);
                    return 0;
                }
                continue;
            }
            Window candidate = None;
            if (event.type == CreateNotify && watch.follow(event.xcreatewindow.window)) {
                candidate = event.xcreatewindow.window;
            } else if (event.type == PropertyNotify && watch.is_name(event.xproperty.atom) &&
                       watch.matches(event.xproperty.window)) {
                candidate = event.xproperty.window;
            }
            if (titled == None && candidate != None) {
                titled = candidate;
                std::printf("ms %.1f\n", now_ms() - start);
                std::fflush(stdout);
            }
        }
        const double left = timeout_ms - (now_ms() - start);
        if (left <= 0) {
            std::fprintf(stderr, "title-watch: no window titled \"%.*s\" and drawn within %.0f ms\n",
                         static_cast<int>(title.size()), title.data(), timeout_ms);
            return 1;
        }
        poll(&connection, 1, static_cast<int>(left) + 1);
    }
}
