/*
 * Unwraps a portal's GVariant answer to a plain number, then picks a scheme from it, with the GTK
 * theme's name as the fallback.
 */
#include "appearance/color_scheme.hpp"

#include "glib/glib_handle.hpp"

namespace appearance {
namespace {
using VariantPtr = glib::GHandle<GVariant, g_variant_unref>;
}  // namespace

std::string_view scheme_name(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? "dark" : "light";
}

std::optional<std::uint32_t> portal_value(GVariant* value) {
    // Each call peels one container, and the temporary owner keeps the child alive meanwhile:
    // `(<<uint32 1>>)` goes through tuple, variant and variant to 1.
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE("(v)")))
        return portal_value(VariantPtr(g_variant_get_child_value(value, 0)).get());
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT))
        return portal_value(VariantPtr(g_variant_get_variant(value)).get());
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(value);
    return std::nullopt;
}

ColorScheme scheme_of(std::optional<std::uint32_t> portal, std::string_view gtk_theme_name) {
    // An empty optional equals neither number, so it needs no test of its own.
    if (portal == 1u) return ColorScheme::dark;
    if (portal == 2u) return ColorScheme::light;
    return gtk_theme_name.ends_with("-dark") ? ColorScheme::dark : ColorScheme::light;
}

}  // namespace appearance
