#include "desktop_notifications/notification_text.hpp"

#include <glib.h>

#include <algorithm>

#include "glib/glib_handle.hpp"
#include "utf8/utf8.hpp"

namespace desktop_notifications {
namespace {

constexpr std::string_view ellipsis = "…";

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool breaks_line(char32_t c) {
    return is_control(c) || c == 0x2028 || c == 0x2029;
}

/// `text` with each character for which `replaced` holds turned into a space
/// and each ill-formed sequence into U+FFFD (D-Bus carries only UTF-8), cut
/// after `max_characters` with "…" in the last place.
template <typename Replaced>
std::string cleaned(std::string_view text, Replaced replaced, std::size_t max_characters = std::string::npos) {
    std::string out;
    out.reserve(std::min(text.size(), max_characters));
    std::size_t characters = 0;
    std::size_t before_last = 0;  // the size of `out` before its last character
    for (std::size_t index = 0; index < text.size();) {
        if (characters == max_characters) {
            out.resize(before_last);
            out += ellipsis;
            break;
        }
        const std::size_t start = index;
        const char32_t c = utf8::decode_next(text, index);
        before_last = out.size();
        if (c == utf8::invalid)
            utf8::append(out, U'\uFFFD');
        else if (replaced(c))
            out += ' ';
        else
            out.append(text.substr(start, index - start));
        ++characters;
    }
    return out;
}

/// The longest prefix of valid UTF-8 `text` of at most `max_bytes` that ends between characters.
std::string_view prefix_between_characters(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string escaped(std::string_view text) {
    const glib::GCharPtr markup(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return markup.get();
}

}  // namespace

std::string summary_text(std::string_view summary) {
    return cleaned(summary, breaks_line, summary_max_characters);
}

std::string body_text(std::string_view body, bool service_reads_markup) {
    const std::string text = cleaned(body, [](char32_t c) { return is_control(c) && c != U'\n' && c != U'\t'; });
    std::string whole = service_reads_markup ? escaped(text) : text;
    if (whole.size() <= body_max_bytes) return whole;
    // Cut the text, not its escaped form, so that no entity is cut in two: the
    // longest prefix whose escaped form leaves room for "…". Escaping never
    // shortens a text, so that prefix has at most `room` bytes, and a longer
    // prefix never escapes shorter: a binary search finds it.
    constexpr std::size_t room = body_max_bytes - ellipsis.size();
    if (!service_reads_markup) return std::string(prefix_between_characters(text, room)) + std::string(ellipsis);
    std::size_t fits = 0;
    std::size_t too_long = std::min(text.size(), room) + 1;
    while (too_long - fits > 1) {
        const std::size_t middle = fits + (too_long - fits) / 2;
        if (escaped(prefix_between_characters(text, middle)).size() <= room)
            fits = middle;
        else
            too_long = middle;
    }
    return escaped(prefix_between_characters(text, fits)) + std::string(ellipsis);
}

}  // namespace desktop_notifications
