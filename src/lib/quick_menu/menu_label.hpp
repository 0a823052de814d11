#pragma once
// Text from outside (a peer's name and address; an account's name, should the
// tray ever show one) inside a tray label. The tray host draws a label on one
// line under the bidirectional text rules, so a code point in a name could
// break the line or reorder the text after the name (a name ending in U+202E
// shows "● web-1 — 100.64.0.11" as "● web-111.0.46.001 — "). Every outside
// text a label or the tray's title shows goes through `menu_label`.

#include <optional>
#include <string>
#include <string_view>

namespace quick_menu {

/// Whether a label refuses `c`: the C0 and C1 controls and DEL (U+0085, the
/// next line, among them), the line and paragraph separators U+2028 and
/// U+2029, and the direction embeddings, overrides and isolates U+202A–U+202E
/// and U+2066–U+2069, which would reorder text beyond their own.
bool refused_in_label(char32_t c);

/// The first code point of `text` that a label refuses; none when there is
/// none. `text` is valid UTF-8.
std::optional<char32_t> first_refused_in_label(std::string_view text);

/// `text` as a part of a label: each refused code point, and each ill-formed
/// UTF-8 sequence, becomes a space, and the whole is isolated in U+2068 …
/// U+2069 (first strong isolate … pop directional isolate), so that its own
/// direction (a right-to-left name, a right-to-left mark at its end) cannot
/// move the text around it either.
std::string menu_label(std::string_view text);

}  // namespace quick_menu
