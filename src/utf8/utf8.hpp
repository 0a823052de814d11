#pragma once
// UTF-8: the one decoder, validator and encoder of the program. Plain C++
// without <expected> or ICU, so that every library can link it, the fuzzing
// build's included.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

/// What decode_next answers for an ill-formed sequence.
inline constexpr char32_t invalid = 0xFFFFFFFF;

/// The code point at `index`, moving `index` past it. For an ill-formed
/// sequence, moves past its maximal subpart (at least one byte) and answers
/// `invalid`, as the Unicode "best practice" for U+FFFD asks.
char32_t decode_next(std::string_view text, std::size_t& index);

/// The length of the well-formed sequence at `index` (1 to 4), or 0 when the
/// bytes there are not one.
std::size_t valid_sequence_length(std::string_view text, std::size_t index);

/// Whether `text` is well-formed UTF-8 throughout.
bool is_valid(std::string_view text);

/// `text` with every maximal ill-formed subpart replaced by U+FFFD, as the
/// Encoding Standard's UTF-8 decoder does; valid text comes back unchanged.
std::string repaired(std::string_view text);

/// Appends the encoding of `code_point` (a Unicode scalar value) to `out`.
void append(std::string& out, char32_t code_point);

}  // namespace utf8
