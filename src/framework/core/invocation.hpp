#pragma once
// One call from the page: a name, a JSON object of arguments and a channel that
// takes exactly one answer.

#include <expected>
#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace framework {

/// Either a compact JSON text (the success value) or an error text.
using Answer = std::expected<std::string, std::string>;

/// Takes exactly one answer. Movable, not copyable; a reply dropped without an
/// answer rejects, so no page promise is left hanging by a bug on this side.
class Reply {
public:
    using Sink = std::move_only_function<void(Answer)>;

    Reply() = default;
    explicit Reply(Sink sink) : m_sink(std::move(sink)) {}
    Reply(Reply&& other) noexcept : m_sink(std::exchange(other.m_sink, nullptr)) {}
    Reply& operator=(Reply&& other) noexcept {
        if (this != &other) {
            abandon();
            m_sink = std::exchange(other.m_sink, nullptr);
        }
        return *this;
    }
    ~Reply() { abandon(); }

    void resolve(std::string json) { send(Answer(std::move(json))); }
    void reject(std::string error) { send(std::unexpected(std::move(error))); }
    void send(Answer answer) {
        if (auto sink = std::exchange(m_sink, nullptr)) sink(std::move(answer));
    }

private:
    void abandon() {
        if (m_sink) reject("the call ended without an answer");
    }
    Sink m_sink;
};

struct Invocation {
    std::string command;
    nlohmann::json args;  // always a JSON object
    Reply reply;
};

}  // namespace framework
