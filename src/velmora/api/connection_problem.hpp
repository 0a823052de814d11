#pragma once
// Why a management API URL could not be reached: asked only after a call
// failed before any answer, whose text does not say why.

#include <chrono>
#include <string_view>

namespace velmora {

enum class ConnectionProblem { refused, unresolved, certificate, timeout, other };

/// The name the page is answered with: "refused", "unresolved", ….
std::string_view connection_problem_name(ConnectionProblem problem);

/// Resolves the host of the peer list URL for `api_url`, connects to it and,
/// for https, completes the TLS handshake with the certificate checked.
/// Sends no request, so no token; follows nothing. Blocks for at most about
/// `timeout`. A connection that succeeds, or a URL that names no http or
/// https host, is `other`.
ConnectionProblem connection_problem(std::string_view api_url,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace velmora
