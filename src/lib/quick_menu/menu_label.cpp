/*
 * Decodes outside text one code point at a time, either to find the first one a label refuses or
 * to copy the text with the refused ones blanked, wrapped in isolate marks. Both loops share one
 * refusal test.
 */
#include "lib/quick_menu/menu_label.hpp"

#include "utf8/utf8.hpp"

namespace quick_menu {
namespace {

constexpr char32_t first_strong_isolate = 0x2068;
constexpr char32_t pop_directional_isolate = 0x2069;

}  // namespace

bool refused_in_label(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::optional<char32_t> first_refused_in_label(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        const char32_t c = utf8::decode_next(text, index);
        // An ill-formed sequence is passed over here, whereas `menu_label` blanks it.
        if (c != utf8::invalid && refused_in_label(c)) return c;
    }
    return std::nullopt;
}

std::string menu_label(std::string_view text) {
    std::string label;
    // Each isolate mark takes three bytes in UTF-8, and a replacement never lengthens the text, so
    // one reservation is enough.
    label.reserve(text.size() + 6);
    utf8::append(label, first_strong_isolate);
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t start = index;
        const char32_t c = utf8::decode_next(text, index);
        if (c == utf8::invalid || refused_in_label(c))
            label += ' ';
        else
            label.append(text.substr(start, index - start));
    }
    utf8::append(label, pop_directional_isolate);
    return label;
}

}  // namespace quick_menu
