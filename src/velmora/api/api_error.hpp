#pragma once
// The error of a management API call, and its text as the page shows it.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

struct VelmoraError {
    /// The HTTP client's own failure: the request could not be built or sent,
    /// no response head came back, or a redirect could not be followed.
    struct Client {
        std::string description;
    };
    /// A finished message: a non-success status or a body that is no peer list.
    struct Api {
        std::string message;
    };

    std::variant<Client, Api> error;

    static VelmoraError client(std::string description) { return {Client{std::move(description)}}; }
    static VelmoraError api(std::string message) { return {Api{std::move(message)}}; }

    /// The text the page receives.
    const std::string& text() const {
        return std::visit(
            [](const auto& e) -> const std::string& {
                if constexpr (std::is_same_v<std::decay_t<decltype(e)>, Client>) {
                    return e.description;
                } else {
                    return e.message;
                }
            },
            error);
    }
};

}  // namespace velmora
