/*
 * Repeats just the connecting part of a failed call on a fresh curl handle and turns curl's result
 * code into a reason. connection_problem builds the target URL, applies the shared options and
 * then its own, and passes the outcome to problem_of; connection_problem_name gives the reason its
 * text. No state is kept between calls.
 */
#include "velmora/api/connection_problem.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "url/url.hpp"
#include "velmora/api/base_url.hpp"
#include "velmora/api/curl_options.hpp"

namespace velmora {
namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// CURLE_OK lands in default too, so other means either that connecting worked this time or that
// the failure has no name here, such as CURLE_SSL_CONNECT_ERROR.
ConnectionProblem problem_of(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return ConnectionProblem::unresolved;
    case CURLE_COULDNT_CONNECT: return ConnectionProblem::refused;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return ConnectionProblem::certificate;
    case CURLE_OPERATION_TIMEDOUT: return ConnectionProblem::timeout;
    default: return ConnectionProblem::other;
    }
}

}  // namespace

std::string_view connection_problem_name(ConnectionProblem problem) {
    switch (problem) {
    case ConnectionProblem::refused: return "refused";
    case ConnectionProblem::unresolved: return "unresolved";
    case ConnectionProblem::certificate: return "certificate";
    case ConnectionProblem::timeout: return "timeout";
    case ConnectionProblem::other: break;
    }
    return "other";
}

ConnectionProblem connection_problem(std::string_view api_url, std::chrono::milliseconds timeout) {
    // The URL the failed call was sent to, so that the same host and port are tried.
    const std::optional<url::Url> target = url::parse(normalize_base_url(api_url) + "/api/peers");
    if (!target || !target->has_host() || (target->scheme() != "http" && target->scheme() != "https")) {
        return ConnectionProblem::other;
    }
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return ConnectionProblem::other;
    const std::string href = target->href();
    // curl reads both limits as long. Zero would remove the overall limit instead of failing at
    // once, so timeout must be positive.
    const long limit_ms = static_cast<long>(timeout.count());
    bool ok = set_one_call_options(easy.get(), href.c_str());
    const auto set = [&](CURLoption option, auto value) {
        // Once one option is refused, ok stays false and later ones are skipped, so a single test
        // afterwards covers them all.
        ok = ok && curl_easy_setopt(easy.get(), option, value) == CURLE_OK;
    };
    // Connect, and for https shake hands, then stop: no request line is written.
    set(CURLOPT_CONNECT_ONLY, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, limit_ms);
    set(CURLOPT_TIMEOUT_MS, limit_ms);
    if (!ok) return ConnectionProblem::other;
    return problem_of(curl_easy_perform(easy.get()));
}

}  // namespace velmora
