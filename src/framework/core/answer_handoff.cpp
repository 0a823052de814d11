/*
 * Keeps answers in memory until their path is asked for: hold files one and take removes it, so a
 * second take of the same path finds nothing. The map and the deque list the same paths and must
 * change together; nothing here locks, so calls on one object must not overlap.
 */
#include "framework/core/answer_handoff.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace framework {
namespace {

/// 128 random bits as hex: a path another page cannot guess.
std::string random_name() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) throw std::runtime_error("no random bytes for an answer's path");
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name;
    for (auto byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 0xf];
    }
    return name;
}

}  // namespace

std::string AnswerHandoff::hold(std::string answer) {
    if (m_order.size() >= max_held) {
        // With eight held, a ninth pushes out the oldest, whose path then yields nothing.
        m_held.erase(m_order.front());
        m_order.pop_front();
    }
    std::string path = std::string(path_prefix) + random_name();
    m_held.emplace(path, std::move(answer));
    m_order.push_back(path);
    return path;
}

std::optional<std::string> AnswerHandoff::take(std::string_view path) {
    auto found = m_held.find(std::string(path));
    if (found == m_held.end()) return std::nullopt;
    std::string answer = std::move(found->second);
    m_held.erase(found);
    // A path left here would still count towards max_held.
    std::erase(m_order, std::string(path));
    return answer;
}

std::string handoff_reply(std::string_view path) {
    return "@" + std::string(path);
}

}  // namespace framework
