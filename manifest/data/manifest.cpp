/*
 * Joins the compile-time identity and window settings with the icon pixels, the generated assets
 * and the permission table into the one manifest that AppBuilder::build takes.
 */
#include "manifest/app_manifest.hpp"

#include "identity/app_identity.hpp"
#include "manifest/data/generated_assets.hpp"
#include "manifest/data/window_icon.hpp"

namespace manifest {
namespace {

constexpr Identity identity{
    .identifier = identity::identifier,
    .product_name = identity::product_name,
    .version = identity::version,
    .package_name = identity::package_name,
    .description = identity::description,
    .uri_scheme = identity::uri_scheme,
    .bridge_handler = identity::bridge_handler,
};

// The label has to equal the window pattern in the permission table, which is also "main":
// is_operation_allowed compares the two exactly, so renaming one alone refuses every operation of
// the page.
constexpr WindowDefinition main_window{
    .label = "main",
    .page = "index.html",
    .title = identity::product_name,
    .inner_size = {420, 720},
    .min_inner_size = {360, 480},
    .max_inner_size = std::nullopt,
    .centered = false,
    .visible = true,
    .focus = true,
    .focusable = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorations = true,
    .maximized = false,
    .fullscreen = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .visible_on_all_workspaces = false,
    .skip_taskbar = false,
    .transparent = false,
    .content_protected = false,
    .scripts_enabled = true,
    .incognito = false,
    .zoom_hotkeys_enabled = false,
};

}  // namespace

AppManifest build_manifest() {
    // The icon refers to 32 x 32 pixels of 4 bytes each, 4096 bytes in all.
    return AppManifest{
        .identity = identity,
        .window = main_window,
        .default_window_icon = Icon{window_icon_rgba},
        .assets = generated_assets(),
        .permissions = permission_table(),
    };
}

}  // namespace manifest
