#include "utf8.hpp"

namespace url::detail {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed sequence at input[pos], or 0 if it is ill-formed; in that case
// consumed is set to the length of the maximal invalid subpart to replace.
std::size_t well_formed_length(std::string_view input, std::size_t pos, std::size_t& consumed)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    const unsigned char lead = byte(pos);
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) {
            lower = 0xA0;
        } else if (lead == 0xED) {
            upper = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) {
            lower = 0x90;
        } else if (lead == 0xF4) {
            upper = 0x8F;
        }
    } else {
        consumed = 1;
        return 0;
    }
    for (std::size_t seen = 0; seen < needed; ++seen) {
        const std::size_t i = pos + 1 + seen;
        if (i >= input.size() || byte(i) < lower || byte(i) > upper) {
            consumed = 1 + seen;
            return 0;
        }
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

} // namespace

} // namespace url::detail

namespace url {

std::string to_scalar_values(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    std::size_t pos = 0;
    while (pos < input.size()) {
        if (static_cast<unsigned char>(input[pos]) < 0x80) {
            output += input[pos++];
            continue;
        }
        std::size_t consumed = 0;
        if (const std::size_t length = detail::well_formed_length(input, pos, consumed); length != 0) {
            output.append(input.substr(pos, length));
            pos += length;
        } else {
            output.append(detail::replacement_character);
            pos += consumed;
        }
    }
    return output;
}

} // namespace url
