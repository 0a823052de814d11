#include "velmora/api/list_peers.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "identity/app_identity.hpp"
#include "url/url.hpp"
#include "velmora/api/base_url.hpp"
#include "velmora/api/http_engine.hpp"
#include "velmora/api/http_status.hpp"
#include "velmora/api/redirect_policy.hpp"
#include "velmora/peer_list/peer_conversion.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"
#include "velmora/text/unicode_text.hpp"

namespace velmora {
namespace {

bool is_http_scheme(const url::Url& url) {
    return url.scheme() == "http" || url.scheme() == "https";
}

// A header value may hold any byte but control characters; tab is allowed.
bool is_valid_header_value(std::string_view value) {
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

// The URL may come from a server's Location: quoted through an excerpt, like a body.
std::string for_url(std::string_view what, const url::Url& url) {
    return std::string(what) + " for url (" + excerpt(url.href()) + ")";
}

// One list_peers call as it moves from hop to hop.
struct Call {
    HttpEngine& http;
    url::Url original;
    url::Url current;
    std::string token;
    bool authorized = true;  // false once a redirect left the original origin
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    int redirects = 0;
    PeerListCompletion done;
};

void start_hop(std::unique_ptr<Call> call);

// Where a redirect leads, or the error that ends the call.
std::expected<url::Url, VelmoraError> redirect_target(const Call& call, const std::string& location) {
    const std::string text = decode_utf8_lossy(location);
    std::optional<url::Url> target = url::parse(text, &call.current);
    if (!target) return std::unexpected(VelmoraError::client(for_url("error following redirect", call.current)));
    if (!is_http_scheme(*target) || call.redirects == max_redirects) {
        return std::unexpected(VelmoraError::client(for_url("error following redirect", *target)));
    }
    return std::move(*target);
}

// An error body serves only its excerpt: the first max_excerpt_bytes of the
// decoded text, which come from at most as many raw bytes (decoding never
// shortens); three more settle a character cut at the end.
constexpr std::size_t error_body_bytes = max_excerpt_bytes + 3;

PeerListResult judge(HttpResponse&& response) {
    if (response.status < 200 || response.status > 299) {
        const std::string body = decode_utf8_lossy(std::move(response.body));
        const std::string status_text = http_status_text(response.status);
        return std::unexpected(VelmoraError::api(
            "Velmora API error (" + status_text + "): " + (body.empty() ? status_text : excerpt(body))));
    }
    // Judged before decoding: 64 MiB to be thrown away need no decoding.
    if (response.body_over_limit) {
        return std::unexpected(VelmoraError::api("Failed to parse peers JSON: the body is larger than " +
                                                 std::to_string(max_body_bytes >> 20) + " MiB"));
    }
    const std::string body = decode_utf8_lossy(std::move(response.body));
    PeerListReading reading = read_peer_list(body);
    if (reading.error) return std::unexpected(VelmoraError::api("Failed to parse peers JSON: " + *reading.error));
    return to_peer_list(std::move(reading));
}

void on_hop_done(std::unique_ptr<Call> call, HttpResult result) {
    if (!result) {
        const bool setup = result.error().kind == HttpFailure::Kind::setup;
        call->done(std::unexpected(setup ? VelmoraError::client("builder error")
                                         : VelmoraError::client(for_url("error sending request", call->current))));
        return;
    }
    HttpResponse& response = *result;
    if (is_followed_redirect(response.status) && !response.location.empty()) {
        auto target = redirect_target(*call, response.location);
        if (!target) {
            call->done(std::unexpected(std::move(target.error())));
            return;
        }
        ++call->redirects;
        // Once the token has been held back it stays back, even if a later hop returns.
        call->authorized = call->authorized && keeps_authorization(call->original, *target);
        call->current = std::move(*target);
        start_hop(std::move(call));
        return;
    }
    call->done(judge(std::move(response)));
}

void start_hop(std::unique_ptr<Call> call) {
    HttpRequest request;
    request.url = call->current.href();
    request.headers.push_back("Accept: application/json");
    if (call->authorized) request.headers.push_back("Authorization: Token " + call->token);
    request.headers.push_back("User-Agent: " + std::string(identity::user_agent));
    request.started = call->started;  // one time limit for all the hops
    request.body_limit = max_body_bytes;
    request.error_body_limit = error_body_bytes;
    HttpEngine& http = call->http;
    http.start(std::move(request), [call = std::move(call)](HttpResult result) mutable {
        on_hop_done(std::move(call), std::move(result));
    });
}

}  // namespace

void list_peers(HttpEngine& http, std::string_view api_url, std::string_view token, PeerListCompletion done) {
    std::optional<url::Url> request_url = url::parse(normalize_base_url(api_url) + "/api/peers");
    if (!request_url) {
        done(std::unexpected(VelmoraError::client("builder error")));
        return;
    }
    if (!request_url->has_host() || !is_http_scheme(*request_url)) {
        done(std::unexpected(VelmoraError::client(for_url("builder error", *request_url))));
        return;
    }
    if (!is_valid_header_value(token)) {
        done(std::unexpected(VelmoraError::client("builder error")));
        return;
    }
    url::Url original = *request_url;
    start_hop(std::make_unique<Call>(Call{
        .http = http,
        .original = std::move(original),
        .current = std::move(*request_url),
        .token = std::string(token),
        .done = std::move(done),
    }));
}

}  // namespace velmora
