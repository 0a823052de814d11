#pragma once
// Large answers of the bridge, handed to the page by a one-time path of the
// app's own origin instead of as a script value: making an engine string of
// a peer list of megabytes, and sending it, held up the main thread.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace framework {

class AnswerHandoff {
public:
    /// Where held answers are served, under the app's origin.
    static constexpr std::string_view path_prefix = "/answers/";
    /// Answers from this size on are handed over by path.
    static constexpr std::size_t min_size = 256 * 1024;
    /// Answers held at once; a page that never fetches one cannot make them pile up.
    static constexpr std::size_t max_held = 8;

    /// Keeps `answer` and returns the one-time path the page reads it from.
    std::string hold(std::string answer);
    /// The answer held under `path`, given up; none for a path it does not hold.
    std::optional<std::string> take(std::string_view path);

private:
    std::unordered_map<std::string, std::string> m_held;
    std::deque<std::string> m_order;  // paths, oldest first
};

/// The reply text that tells the page to fetch its answer from `path`; a JSON
/// text never starts with '@'.
std::string handoff_reply(std::string_view path);

}  // namespace framework
