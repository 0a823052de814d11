#include "ip_address.hpp"

#include <algorithm>

namespace url::detail {
namespace {

// Large enough that every value above it fails every range check of the IPv4 parser, small
// enough that accumulating one more digit cannot overflow.
constexpr std::uint64_t ipv4_number_cap = std::uint64_t{1} << 40;

struct Ipv4Number {
    std::uint64_t value; // saturated at ipv4_number_cap
    bool non_decimal;
};

int digit_value(char c, int radix)
{
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < radix ? value : -1;
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The IPv4 number parser.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input)
{
    // If input is the empty string, then return failure.
    if (input.empty()) {
        return std::nullopt;
    }
    bool non_decimal = false;
    int radix = 10;
    // If input contains at least two code points and the first two code points are either
    // "0X" or "0x", then: ... Set R to 16.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        non_decimal = true;
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        // Otherwise, if input contains at least two code points and the first code point is
        // U+0030 (0), then: ... Set R to 8.
        non_decimal = true;
        input.remove_prefix(1);
        radix = 8;
    }
    // If input is the empty string, then return (0, true).
    if (input.empty()) {
        return Ipv4Number{0, true};
    }
    std::uint64_t value = 0;
    for (const char c : input) {
        const int digit = digit_value(c, radix);
        // If input contains a code point that is not a radix-R digit, then return failure.
        if (digit < 0) {
            return std::nullopt;
        }
        value = std::min(value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit), ipv4_number_cap);
    }
    return Ipv4Number{value, non_decimal};
}

// The last item of strictly splitting input on "." after dropping one empty trailing item,
// as the ends-in-a-number checker and the IPv4 parser both see it.
std::string_view without_trailing_empty_part(std::string_view input)
{
    if (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);
    }
    return input;
}

} // namespace

bool ends_in_a_number(std::string_view input)
{
    // If the last item in parts is the empty string, then: If parts's size is 1, then return
    // false. Remove the last item from parts. (A lone empty part fails both checks below.)
    const std::string_view trimmed = without_trailing_empty_part(input);
    const auto dot = trimmed.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? trimmed : trimmed.substr(dot + 1);
    // If last is non-empty and contains only ASCII digits, then return true.
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) {
        return true;
    }
    // If parsing last as an IPv4 number does not return failure, then return true.
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input)
{
    // If the last item in parts is the empty string ... remove the last item from parts.
    input = without_trailing_empty_part(input);
    // If parts's size is greater than 4, return failure.
    if (std::count(input.begin(), input.end(), '.') > 3) {
        return std::nullopt;
    }
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = input.find('.', start);
        const auto part = input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const auto number = parse_ipv4_number(part);
        // If result is failure, return failure.
        if (!number) {
            return std::nullopt;
        }
        numbers[count++] = number->value;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // If any but the last item in numbers is greater than 255, then return failure.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return std::nullopt;
        }
    }
    // If the last item in numbers is greater than or equal to 256^(5 − numbers's size), then
    // return failure.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
    if (numbers[count - 1] >= limit) {
        return std::nullopt;
    }
    std::uint64_t ipv4 = numbers[count - 1];
    for (std::size_t i = 0; i + 1 < count; ++i) {
        ipv4 += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address)
{
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            output += '.';
        }
    }
    return output;
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input)
{
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto c = [&]() -> int { return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1; };
    const auto remaining_starts_with = [&](char ch) { return pointer + 1 < input.size() && input[pointer + 1] == ch; };

    // If c is U+003A (:), then: If remaining does not start with U+003A (:), return failure.
    if (c() == ':') {
        if (!remaining_starts_with(':')) {
            return std::nullopt;
        }
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (c() != -1) {
        // If pieceIndex is 8, return failure.
        if (piece_index == 8) {
            return std::nullopt;
        }
        if (c() == ':') {
            // If compress is non-null, return failure.
            if (compress) {
                return std::nullopt;
            }
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && c() != -1 && digit_value(static_cast<char>(c()), 16) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(digit_value(static_cast<char>(c()), 16));
            ++pointer;
            ++length;
        }
        if (c() == '.') {
            // If length is 0, return failure.
            if (length == 0) {
                return std::nullopt;
            }
            pointer -= length;
            // If pieceIndex is greater than 6, return failure.
            if (piece_index > 6) {
                return std::nullopt;
            }
            int numbers_seen = 0;
            while (c() != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    // If c is a U+002E (.) and numbersSeen is less than 4, then increase
                    // pointer by 1. Otherwise, return failure.
                    if (c() == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                // If c is not an ASCII digit, return failure.
                if (c() == -1 || !is_ascii_digit(static_cast<char>(c()))) {
                    return std::nullopt;
                }
                while (c() != -1 && is_ascii_digit(static_cast<char>(c()))) {
                    const auto number = static_cast<unsigned>(c() - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        // A leading zero.
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return std::nullopt;
                    }
                    ++pointer;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            // If numbersSeen is not 4, return failure.
            if (numbers_seen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (c() == ':') {
            ++pointer;
            // If c is the EOF code point, return failure.
            if (c() == -1) {
                return std::nullopt;
            }
        } else if (c() != -1) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Move the pieces after the compression to the end.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // Otherwise, if compress is null and pieceIndex is not 8, return failure.
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address)
{
    // Find the IPv6 address compressed piece index: the first longest run of zero pieces
    // longer than one.
    std::optional<std::size_t> compress;
    std::size_t longest_size = 1;
    for (std::size_t i = 0; i < address.size();) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < address.size() && address[end] == 0) {
            ++end;
        }
        if (end - i > longest_size) {
            compress = i;
            longest_size = end - i;
        }
        i = end;
    }

    static constexpr char hex[] = "0123456789abcdef";
    std::string output;
    bool ignore0 = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (ignore0 && address[i] == 0) {
            continue;
        }
        ignore0 = false;
        if (compress == i) {
            output += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        // The shortest possible lowercase hexadecimal number.
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned nibble = (address[i] >> shift) & 0xF;
            if (nibble != 0 || started || shift == 0) {
                output += hex[nibble];
                started = true;
            }
        }
        if (i != 7) {
            output += ':';
        }
    }
    return output;
}

} // namespace url::detail
