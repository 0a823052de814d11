#pragma once
// Serves the app's own origin from the compiled-in asset table. The scheme is
// the application's (its manifest names it); the framework names none.

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "manifest/app_manifest.hpp"

namespace framework {

/// The origin the page is served from under `scheme`, "scheme://localhost";
/// the bridge answers only pages from it.
std::string app_origin_for(std::string_view scheme);

/// Registers `scheme` on `context`: every request is answered from `assets`,
/// which must outlive the context.
void register_app_scheme(WebKitWebContext* context, std::string_view scheme, const manifest::AssetTable& assets);

/// "scheme://host[:port]" of an absolute URI, or empty text.
std::string_view origin_of(std::string_view uri);

}  // namespace framework
