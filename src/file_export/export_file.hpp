#pragma once
// An export of the peer list as a file: the name the save dialog offers,
// checked again whatever the page sent, and the text written to the file the
// user chose.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace file_export {

/// What the save dialog starts with.
struct SaveOffer {
    /// The folder it opens in; none: the dialog's own choice.
    std::optional<std::filesystem::path> folder;
    std::string name;
};

/// The page's suggested name, a plain file name or "~/.ssh/" and one: no
/// folder part of its own, no control characters, not hidden, at most 255
/// bytes; under ~/.ssh never "config" itself, which the export is included
/// from, not written over.
std::expected<SaveOffer, std::string> save_offer(std::string_view suggested,
                                                 const platform::EnvironmentLookup& environment);

/// Replaces `chosen` with `text` atomically, creating it as the umask says
/// (0666 less the mask) and leaving its folder's modes alone. ~/.ssh/config
/// is refused: what ssh reads first is the user's own.
std::expected<void, std::string> write_export(const std::filesystem::path& chosen, std::string_view text,
                                              const platform::EnvironmentLookup& environment);

}  // namespace file_export
