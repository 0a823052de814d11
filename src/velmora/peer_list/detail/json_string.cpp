#include "velmora/peer_list/detail/json_string.hpp"

#include <array>
#include <bit>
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

// The index of the first byte of `text` at or after `from` that needs an
// escape, or text.size().
std::size_t next_escape(std::string_view text, std::size_t from) {
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (const std::uint64_t mask = escape_mask(word)) {
            // Little-endian loads put the first byte lowest.
            if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(mask) / 8;
            break;
        }
    }
    for (; i < text.size(); ++i) {
        if (escape_table[static_cast<unsigned char>(text[i])] != 0) return i;
    }
    return i;
}

std::size_t escape_length(char escape) {
    return escape == 'u' ? 6 : 2;
}

// memcpy without its non-null requirement: an empty view may have no data.
char* copy(char* out, const char* from, std::size_t size) {
    if (size != 0) std::memcpy(out, from, size);
    return out + size;
}

}  // namespace

std::size_t json_string_size(std::string_view text) {
    std::size_t size = text.size() + 2;
    for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, i + 1)) {
        size += escape_length(escape_table[static_cast<unsigned char>(text[i])]) - 1;
    }
    return size;
}

char* write_json_string(char* out, std::string_view text) {
    *out++ = '"';
    std::size_t run_start = 0;
    for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, i + 1)) {
        out = copy(out, text.data() + run_start, i - run_start);
        run_start = i + 1;
        const auto byte = static_cast<unsigned char>(text[i]);
        const char escape = escape_table[byte];
        *out++ = '\\';
        if (escape != 'u') {
            *out++ = escape;
        } else {
            constexpr char hex[] = "0123456789abcdef";
            std::memcpy(out, "u00", 3);
            out[3] = hex[byte >> 4];
            out[4] = hex[byte & 0x0F];
            out += 5;
        }
    }
    out = copy(out, text.data() + run_start, text.size() - run_start);
    *out++ = '"';
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    // The operation returns the length written: libstdc++ 12 may pass a
    // grown capacity rather than the size asked for.
    out.resize_and_overwrite(start + json_string_size(text), [&](char* data, std::size_t) {
        return static_cast<std::size_t>(write_json_string(data + start, text) - data);
    });
}

void append_json_string_excerpt(std::string& out, std::string_view text, std::size_t max_bytes) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char escape = escape_table[static_cast<unsigned char>(text[i])];
        written += escape == 0 ? 1 : escape_length(escape);
        if (written <= max_bytes) continue;
        // Cut before the character that does not fit: back from a
        // continuation byte to its lead.
        std::size_t cut = i;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        append_json_string(out, text.substr(0, cut));
        out.insert(out.size() - 1, "\u2026");
        return;
    }
    append_json_string(out, text);
}

}  // namespace velmora::detail
