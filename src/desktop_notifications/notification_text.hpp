#pragma once
// What the notification service is sent of the page's texts, whatever the page
// sends: bounded, the summary on one line and plain, the body escaped where
// the service reads markup. The page cleans each peer name already; this is
// the native side's own guard.

#include <cstddef>
#include <string>
#include <string_view>

namespace desktop_notifications {

/// The longest summary sent, in characters (code points), "…" included.
inline constexpr std::size_t summary_max_characters = 256;
/// The longest body sent, in bytes of UTF-8 after any escaping, "…" included.
inline constexpr std::size_t body_max_bytes = 4096;

/// `summary` as the service gets it: line breaks (CR, LF, U+0085, U+2028,
/// U+2029) and other controls become spaces, and a longer text is cut at
/// `summary_max_characters` with "…". Never escaped: services show the summary
/// as plain text.
std::string summary_text(std::string_view summary);

/// `body` as the service gets it: controls other than line feed and tab become
/// spaces, the text is escaped (g_markup_escape_text) when the service reads
/// markup, and cut between characters, before any entity, with "…" so that it
/// fits `body_max_bytes`.
std::string body_text(std::string_view body, bool service_reads_markup);

}  // namespace desktop_notifications
