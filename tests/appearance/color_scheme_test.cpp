// The portal's answers in each shape it sends them, and the scheme taken
// from them and from GTK's theme name.

#include "appearance/color_scheme.hpp"

#include <gtest/gtest.h>

namespace {

using appearance::ColorScheme;
using appearance::portal_value;
using appearance::scheme_of;

// One value in GVariant text format and the number portal_value must take out of it. An absent
// number stays distinct from 0, which is itself a setting the portal can send.
struct ValueCase {
    const char* name;
    const char* text;  // GVariant text format
    std::optional<std::uint32_t> value;
};

TEST(PortalValue, UnwrapsEveryShapeThePortalSends) {
    const ValueCase cases[] = {
        {"ReadOne's reply", "(<uint32 2>,)", 2u},
        {"Read's reply, two variants deep", "(<<uint32 1>>,)", 1u},
        {"SettingChanged's value", "<uint32 0>", 0u},
        {"a bare value", "uint32 2", 2u},
        {"three variants deep", "<<<uint32 2>>>", 2u},
        {"a signed number is no setting", "(<<int32 1>>,)", std::nullopt},
        {"a text is no setting", "(<<'dark'>>,)", std::nullopt},
        {"a reply of two members", "(<uint32 1>, <uint32 2>)", std::nullopt},
        {"an empty tuple", "()", std::nullopt},
    };
    for (const auto& c : cases) {
        // Parsed without an expected type, so the text alone decides it, as `uint32` or `int32`.
        // No error is asked for, and a mistyped text shows only as null. The assertion must catch
        // that, since portal_value(nullptr) is nullopt too and would satisfy the cases that expect
        // nothing.
        GVariant* value = g_variant_parse(nullptr, c.text, nullptr, nullptr, nullptr);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(portal_value(value), c.value) << c.name;
        g_variant_unref(value);
    }
    EXPECT_EQ(portal_value(nullptr), std::nullopt);
}

struct SchemeCase {
    std::optional<std::uint32_t> portal;
    const char* theme;
    ColorScheme scheme;
};

// A portal value of 1 or 2 decides whatever the theme. With 0, 3 or none the theme name does, and
// it is dark only when it ends in exactly "-dark": "Arc-Dark", a bare "dark" and
// "Adwaita-dark-blue" stay light.
TEST(SchemeOf, ThePortalFirstThenTheThemeName) {
    const SchemeCase cases[] = {
        {1u, "Adwaita", ColorScheme::dark},
        {2u, "Adwaita-dark", ColorScheme::light},
        {0u, "Adwaita-dark", ColorScheme::dark},
        {0u, "Adwaita", ColorScheme::light},
        {std::nullopt, "Arc-dark", ColorScheme::dark},
        {std::nullopt, "Arc-Dark", ColorScheme::light},
        {std::nullopt, "dark", ColorScheme::light},
        {std::nullopt, "Adwaita-dark-blue", ColorScheme::light},
        {std::nullopt, "", ColorScheme::light},
        {3u, "Adwaita-dark", ColorScheme::dark},
        {3u, "Adwaita", ColorScheme::light},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scheme_of(c.portal, c.theme), c.scheme)
            << (c.portal ? std::to_string(*c.portal) : "none") << " / " << c.theme;
    }
    EXPECT_EQ(appearance::scheme_name(ColorScheme::dark), "dark");
    EXPECT_EQ(appearance::scheme_name(ColorScheme::light), "light");
}

}  // namespace
