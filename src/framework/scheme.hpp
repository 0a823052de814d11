#pragma once
// Serves the app's own origin from the compiled-in asset table.

#include <string_view>

#include <webkit2/webkit2.h>

#include "manifest/app_manifest.hpp"

namespace framework {

inline constexpr std::string_view app_scheme = "velmora";
/// The origin the page is served from; the bridge answers only pages from it.
inline constexpr std::string_view app_origin = "velmora://localhost";

/// Registers the scheme on `context`: every request is answered from `assets`,
/// which must outlive the context.
void register_app_scheme(WebKitWebContext* context, const manifest::AssetTable& assets);

/// "scheme://host[:port]" of an absolute URI, or empty text.
std::string_view origin_of(std::string_view uri);

/// Whether `uri` belongs to the app's own origin.
bool is_app_uri(std::string_view uri);

}  // namespace framework
