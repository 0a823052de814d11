#include "manifest/app_manifest.hpp"

#include <array>

namespace manifest {
namespace {

constexpr std::string_view main_window = "main";

// The default sets of the core facilities grant queries, events, menus, tray
// icons, image resources and handle releases; none of them changes the
// window's size, position, decorations or visibility. Only the operations the
// page uses are implemented; the others are listed so that the table states
// the whole grant.
constexpr std::array grants{
    // application
    Grant{"app", "name", main_window},
    Grant{"app", "version", main_window},
    Grant{"app", "identifier", main_window},
    Grant{"app", "package_type", main_window},
    // events
    Grant{"event", "listen", main_window},
    Grant{"event", "unlisten", main_window},
    Grant{"event", "emit", main_window},
    Grant{"event", "emit_to", main_window},
    // images
    Grant{"image", "new", main_window},
    Grant{"image", "from_bytes", main_window},
    Grant{"image", "size", main_window},
    // menus
    Grant{"menu", "new", main_window},
    Grant{"menu", "append", main_window},
    Grant{"menu", "remove", main_window},
    Grant{"menu", "set_text", main_window},
    Grant{"menu", "set_enabled", main_window},
    // paths
    Grant{"path", "resolve", main_window},
    Grant{"path", "normalize", main_window},
    Grant{"path", "join", main_window},
    Grant{"path", "dirname", main_window},
    Grant{"path", "basename", main_window},
    Grant{"path", "extname", main_window},
    Grant{"path", "is_absolute", main_window},
    // resources
    Grant{"resources", "close", main_window},
    // tray
    Grant{"tray", "new", main_window},
    Grant{"tray", "set_icon", main_window},
    Grant{"tray", "set_menu", main_window},
    Grant{"tray", "set_tooltip", main_window},
    // webview
    Grant{"webview", "position", main_window},
    Grant{"webview", "size", main_window},
    Grant{"webview", "internal_toggle_devtools", main_window},
    // window: queries, the maximised toggle and, beyond the defaults, the title
    Grant{"window", "title", main_window},
    Grant{"window", "is_visible", main_window},
    Grant{"window", "is_minimized", main_window},
    Grant{"window", "is_maximized", main_window},
    Grant{"window", "is_focused", main_window},
    Grant{"window", "inner_size", main_window},
    Grant{"window", "outer_size", main_window},
    Grant{"window", "inner_position", main_window},
    Grant{"window", "outer_position", main_window},
    Grant{"window", "scale_factor", main_window},
    Grant{"window", "current_monitor", main_window},
    Grant{"window", "available_monitors", main_window},
    Grant{"window", "theme", main_window},
    Grant{"window", "internal_toggle_maximize", main_window},
    Grant{"window", "set_title", main_window},
    // clipboard
    Grant{"clipboard", "write_text", main_window},
    // settings store: the default set
    Grant{"store", "load", main_window},
    Grant{"store", "get", main_window},
    Grant{"store", "set", main_window},
    Grant{"store", "has", main_window},
    Grant{"store", "delete", main_window},
    Grant{"store", "keys", main_window},
    Grant{"store", "values", main_window},
    Grant{"store", "entries", main_window},
    Grant{"store", "length", main_window},
    Grant{"store", "clear", main_window},
    Grant{"store", "reset", main_window},
    Grant{"store", "reload", main_window},
    Grant{"store", "save", main_window},
    // why the settings file was not read, for the sign-in screen
    Grant{"store", "notice", main_window},
};

}  // namespace

PermissionTable permission_table() {
    return grants;
}

bool is_operation_allowed(const PermissionTable& permissions, std::string_view window_label, std::string_view origin,
                          std::string_view app_origin, std::string_view facility, std::string_view operation) {
    if (origin != app_origin) return false;
    for (const Grant& grant : permissions) {
        // A pattern holds no wildcard: the label must match it exactly.
        if (grant.facility == facility && grant.operation == operation && grant.window_pattern == window_label)
            return true;
    }
    return false;
}

}  // namespace manifest
