#pragma once
// The application's fixed description, compiled in: identity, the one window,
// the default window icon, the page's files and what the page may call.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace manifest {

struct Identity {
    std::string_view identifier;
    std::string_view product_name;
    std::string_view version;
    std::string_view package_name;
    std::string_view description;
    /// The page is served as "<uri_scheme>://localhost/...".
    std::string_view uri_scheme;
    /// The page's script message handler for the bridge.
    std::string_view bridge_handler;
};

struct Size {
    int width;
    int height;
};

struct WindowDefinition {
    std::string_view label;
    std::string_view page;  // path of the page among the app's own assets
    std::string_view title;
    Size inner_size;
    Size min_inner_size;
    std::optional<Size> max_inner_size;
    bool centered;
    bool visible;
    bool focus;  // takes the focus at start
    bool focusable;
    bool resizable;
    bool maximizable;
    bool minimizable;
    bool closable;
    bool decorations;
    bool maximized;
    bool fullscreen;
    bool always_on_top;
    bool always_on_bottom;
    bool visible_on_all_workspaces;
    bool skip_taskbar;
    bool transparent;
    bool content_protected;
    bool scripts_enabled;
    bool incognito;  // private, non-persistent web storage
    bool zoom_hotkeys_enabled;
};

/// 32 × 32 pixels, 8-bit RGBA, straight alpha, rows top to bottom.
struct Icon {
    static constexpr int width = 32;
    static constexpr int height = 32;
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes
};

struct Asset {
    std::string_view path;  // absolute, e.g. "/index.html"
    std::string_view mime_type;
    std::span<const std::uint8_t> bytes;
};

using AssetTable = std::span<const Asset>;

/// One operation of one facility granted to windows whose label matches.
struct Grant {
    std::string_view facility;
    std::string_view operation;
    std::string_view window_pattern;
};

using PermissionTable = std::span<const Grant>;

struct AppManifest {
    Identity identity;
    WindowDefinition window;
    Icon default_window_icon;
    AssetTable assets;
    PermissionTable permissions;
};

/// The grants of the page of window "main".
PermissionTable permission_table();

/// Builds the manifest from the compiled-in data.
AppManifest build_manifest();

/// The file a request path of the app's own origin is answered with; every
/// path gets an answer, the page document last.
const Asset* lookup_asset(const AssetTable& assets, std::string_view request_path);

/// Whether the page of window `window_label`, loaded from `origin`, may call
/// `operation` of `facility`.
bool is_operation_allowed(const PermissionTable& permissions, std::string_view window_label, std::string_view origin,
                          std::string_view app_origin, std::string_view facility, std::string_view operation);

}  // namespace manifest
