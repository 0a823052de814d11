/*
 * Turns a suggested file name into a starting point for a save dialog, and later writes the text
 * to the path that was chosen. The two steps share no state, so each guards ~/.ssh/config itself:
 * the offer by name, the write by resolved path. Failures come back as text.
 */
#include "file_export/export_file.hpp"

#include <algorithm>
#include <system_error>

#include "platform/files.hpp"

namespace file_export {
namespace {

constexpr std::string_view ssh_folder_prefix = "~/.ssh/";
constexpr std::size_t name_max_bytes = 255;

// An unset, empty or relative HOME counts as none, so callers get an absolute path or nothing.
std::optional<std::filesystem::path> home_of(const platform::EnvironmentLookup& environment) {
    auto home = environment("HOME");
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    return std::filesystem::path(*home);
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// Gives the end of a sentence that `save_offer` begins, or none for a usable name. The empty test
// comes first because `front()` needs a character.
std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty()) return "is empty";
    if (name.size() > name_max_bytes) return "is longer than 255 bytes";
    if (name.find('/') != std::string_view::npos) return "holds a '/'";
    if (name.front() == '.') return "starts with '.'";
    // The cast keeps UTF-8 bytes from 0x80 up from turning negative and passing for controls below
    // 0x20.
    if (std::any_of(name.begin(), name.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); }))
        return "holds a control character";
    return std::nullopt;
}

/// The path with its links and ".." resolved as far as it exists.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

}  // namespace

std::expected<SaveOffer, std::string> save_offer(std::string_view suggested,
                                                 const platform::EnvironmentLookup& environment) {
    const bool in_ssh = suggested.starts_with(ssh_folder_prefix);
    // "~/.ssh/work" becomes "work"; "~/other/work" keeps its slashes and is refused for them.
    const std::string_view name = in_ssh ? suggested.substr(ssh_folder_prefix.size()) : suggested;
    if (auto problem = name_problem(name)) return std::unexpected("The suggested file name " + *problem);
    if (!in_ssh) return SaveOffer{std::nullopt, std::string(name)};
    // Reached only with the ssh prefix: a bare "config" has already been offered above, without a
    // folder.
    if (name == "config") return std::unexpected("The export is not offered as ~/.ssh/config itself");
    auto home = home_of(environment);
    // Without a home the dialog opens where it likes, with the same name.
    return SaveOffer{home ? std::optional(*home / ".ssh") : std::nullopt, std::string(name)};
}

std::expected<void, std::string> write_export(const std::filesystem::path& chosen, std::string_view text,
                                              const platform::EnvironmentLookup& environment) {
    if (!chosen.is_absolute())
        return std::unexpected("The chosen file " + chosen.string() + " is not an absolute path");
    // Both sides are resolved, so where ~/.ssh links to /data/ssh, choosing /data/ssh/config is
    // refused too.
    if (auto home = home_of(environment); home && resolved(chosen) == resolved(*home / ".ssh" / "config")) {
        return std::unexpected(
            "The export does not replace ~/.ssh/config: save it as a file of its own and Include that file");
    }
    auto written =
        platform::replace_file(chosen, text, platform::mode_under_umask(0666), platform::FolderAccess::as_found);
    if (!written) return std::unexpected("Could not write " + chosen.string() + ": " + written.error());
    return {};
}

}  // namespace file_export
