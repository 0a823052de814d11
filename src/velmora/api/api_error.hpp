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
        /// The request went out and no answer came back (name resolution,
        /// connection, TLS, a time-out, a connection closed early): the server
        /// is out of reach, which a request that could not be built is not.
        bool no_response = false;
    };
    /// A finished message: a non-success status or a body that is no peer list.
    struct Api {
        std::string message;
        /// The HTTP status of a non-success answer; 0 for a body that is no peer list.
        long status = 0;
    };

    std::variant<Client, Api> error;

    static VelmoraError client(std::string description) { return {Client{std::move(description)}}; }
    static VelmoraError no_response(std::string description) { return {Client{std::move(description), true}}; }
    static VelmoraError api(std::string message, long status = 0) { return {Api{std::move(message), status}}; }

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
