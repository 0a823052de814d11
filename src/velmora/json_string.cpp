#include "velmora/json_string.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// True when any of the eight bytes in `word` is a control character, a quote
// or a backslash; lets clean text be skipped eight bytes at a time.
bool needs_escape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
    return (below_space | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'))) != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (!needs_escape(word)) {
                i += 7;
                continue;
            }
        }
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
