#pragma once
// JSON string escaping shared by the peer list writer and the reader's
// descriptions.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora::detail {

/// For each byte of `word` that is a control character, a quote or a
/// backslash, the result has that byte's high bit set. A borrow can set
/// higher bits falsely, but only above a true one: the lowest set bit is
/// exact, and the result is zero exactly when no byte needs escaping.
template <typename Word>
constexpr Word escape_mask(Word word) {
    constexpr Word ones = static_cast<Word>(~Word{0}) / 0xFF;  // 0x0101...01
    constexpr Word highs = ones * 0x80;
    const auto has_zero = [](Word v) { return static_cast<Word>((v - ones) & ~v & highs); };
    const Word below_space = static_cast<Word>((word - ones * 0x20) & ~word & highs);
    return below_space | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'));
}

/// The length of `text` written as a JSON string, quotes included.
std::size_t json_string_size(std::string_view text);

/// Writes `text` (valid UTF-8) at `out` as a JSON string in double quotes:
/// quote, backslash and control characters escaped, everything else as is.
/// `out` must hold json_string_size(text) bytes; returns the end.
char* write_json_string(char* out, std::string_view text);

/// Copies `text` to `out` unchanged (no quotes) and answers whether it is
/// also its own JSON string content, that is, holds nothing to escape.
/// Checks and copies a block of bytes at a time; the last block may overlap
/// the one before, so no byte outside `text` is read.
inline bool copy_plain_text(char* out, std::string_view text) {
    const char* const from = text.data();
    const std::size_t size = text.size();
    if (size >= 16) {
        // GCC/Clang vectors: SSE2 on x86-64, NEON on ARM, plain code elsewhere.
        // A comparison gives all ones in each matching byte, in signed bytes.
        using Bytes = unsigned char __attribute__((vector_size(16)));
        using Matches = signed char __attribute__((vector_size(16)));
        Matches found{};
        const auto check_and_copy = [&](std::size_t at) {
            Bytes block;
            std::memcpy(&block, from + at, sizeof block);
            std::memcpy(out + at, &block, sizeof block);
            found |= (block < 0x20) | (block == '"') | (block == '\\');
        };
        for (std::size_t at = 0; at + 16 < size; at += 16) check_and_copy(at);
        check_and_copy(size - 16);
        std::uint64_t halves[2];
        std::memcpy(halves, &found, sizeof halves);
        return (halves[0] | halves[1]) == 0;
    }
    const auto check_and_copy = [&]<typename Word>(std::size_t at) {
        Word word;
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(out + at, &word, sizeof word);
        return escape_mask(word);
    };
    if (size >= 8) {
        return (check_and_copy.template operator()<std::uint64_t>(0) |
                check_and_copy.template operator()<std::uint64_t>(size - 8)) == 0;
    }
    if (size >= 4) {
        return (check_and_copy.template operator()<std::uint32_t>(0) |
                check_and_copy.template operator()<std::uint32_t>(size - 4)) == 0;
    }
    bool plain = true;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(from[i]);
        plain &= byte >= 0x20 && byte != '"' && byte != '\\';
        out[i] = from[i];
    }
    return plain;
}

/// Appends `text` to `out` as write_json_string writes it.
void append_json_string(std::string& out, std::string_view text);

/// The same for a text an error description quotes: when its written form
/// takes more than `max_bytes` between the quotes, only the longest prefix of
/// whole characters (and escapes) that fits is written, with "…" before the
/// closing quote.
void append_json_string_excerpt(std::string& out, std::string_view text, std::size_t max_bytes);

}  // namespace velmora::detail
