#pragma once
// Which scheme the desktop asks for, from the portal's "color-scheme" value
// and, where that says nothing, the GTK theme's name.

#include <cstdint>
#include <optional>
#include <string_view>

#include <glib.h>

namespace appearance {

enum class ColorScheme { dark, light };

/// The page's name of the scheme: "dark" or "light".
std::string_view scheme_name(ColorScheme scheme);

/// The uint32 inside `value`, through as many variants as wrap it (and the
/// one-member tuple of a method's reply); none for any other shape. ReadOne
/// answers `(<uint32 1>)`, Read `(<<uint32 1>>)`, SettingChanged carries `<uint32 1>`.
std::optional<std::uint32_t> portal_value(GVariant* value);

/// 1 is dark and 2 light; with no preference (0, another value, or no
/// answer) dark only when the GTK theme's name ends in "-dark".
ColorScheme scheme_of(std::optional<std::uint32_t> portal, std::string_view gtk_theme_name);

}  // namespace appearance
