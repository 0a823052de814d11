#pragma once
// A time of day as the page's locale formatter writes it ("8:56 PM" with a
// narrow no-break space, "오후 8:56", "20.56"), checked before the tray's
// title or its count line carries it: the page is the only source, and the
// desktop shows the text as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quick_menu {

inline constexpr std::size_t max_time_text_length = 24;

/// What is wrong with `text` as a time of day for the tray; none when it is
/// one: not empty, valid UTF-8, at most `max_time_text_length` code points,
/// none of them a control, format (direction marks, embeddings, isolates,
/// zero-width ones), private-use, surrogate or unassigned code point or a
/// line or paragraph separator. Spaces pass, the no-break ones locales use
/// (U+00A0, U+202F) among them.
std::optional<std::string> time_text_fault(std::string_view text);

}  // namespace quick_menu
