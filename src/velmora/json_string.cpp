#include "velmora/json_string.hpp"

#include <array>
#include <cstddef>

namespace velmora::detail {
namespace {

// For each byte: 0 when it stands as is, otherwise the letter of its short
// escape, or 'u' for the \u00XX form.
constexpr std::array<char, 256> escape_table = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char escape = escape_table[static_cast<unsigned char>(text[i])];
        if (escape == 0) continue;
        out.append(text.data() + run_start, i - run_start);
        run_start = i + 1;
        out += '\\';
        if (escape != 'u') {
            out += escape;
        } else {
            constexpr char hex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(text[i]);
            out += "u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    out.append(text.data() + run_start, text.size() - run_start);
    out += '"';
}

}  // namespace velmora::detail
