#include "lib/quick_menu/time_text.hpp"

#include <cstdint>
#include <cstdio>

#include <unicode/uchar.h>

#include "utf8/utf8.hpp"

namespace quick_menu {
namespace {

// Cc, Cf, Cs, Co and Cn, and Zl and Zp: nothing a time of day needs, and
// what would break the line or reorder the text around it.
constexpr std::uint32_t refused_categories = U_GC_C_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK;

std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

std::optional<std::string> time_text_fault(std::string_view text) {
    if (text.empty()) return "is empty";
    if (!utf8::is_valid(text)) return "is not valid UTF-8";
    std::size_t length = 0;
    for (std::size_t index = 0; index < text.size(); ++length) {
        const char32_t c = utf8::decode_next(text, index);
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & refused_categories)
            return "has " + code_point_name(c) + ", a control, format or direction character";
    }
    if (length > max_time_text_length)
        return "is longer than " + std::to_string(max_time_text_length) + " characters";
    return std::nullopt;
}

}  // namespace quick_menu
