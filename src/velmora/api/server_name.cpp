#include "velmora/api/server_name.hpp"

#include <algorithm>
#include <optional>

#include "url/text.hpp"
#include "url/url.hpp"
#include "velmora/api/base_url.hpp"
#include "velmora/api/hosted_service.hpp"
#include "velmora/text/unicode_text.hpp"

namespace velmora {
namespace {

// The host of the URL, when it parses and has a non-empty one after trimming
// white space and trailing dots.
std::optional<std::string> parsed_host(const std::string& base_url) {
    const std::string candidate = base_url.find("://") != std::string::npos ? base_url : "https://" + base_url;
    const std::optional<url::Url> parsed = url::parse(candidate);
    if (!parsed || !parsed->has_host()) return std::nullopt;
    const std::string hostname = parsed->hostname();
    std::string_view host = trim_unicode_white_space(hostname);
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

// For URLs the parser refuses, such as a host with a space in it.
std::string host_from_text(std::string_view base_url) {
    while (base_url.starts_with("https://")) base_url.remove_prefix(8);
    while (base_url.starts_with("http://")) base_url.remove_prefix(7);
    base_url = base_url.substr(0, base_url.find('/'));
    base_url = base_url.substr(0, base_url.find(':'));
    return std::string(trim_unicode_white_space(base_url));
}

}  // namespace

std::string get_server_name(std::string_view api_url) {
    const std::string base_url = normalize_base_url(api_url);
    // "https://" alone normalises to "https:", which would otherwise read as a
    // server named "https".
    if (url::equals_ignoring_ascii_case(base_url, "https:") || url::equals_ignoring_ascii_case(base_url, "http:"))
        return "Velmora";
    if (std::optional<std::string> host = parsed_host(base_url)) {
        if (url::equals_ignoring_ascii_case(*host, hosted_api_host)) return "Velmora Cloud";
        return std::move(*host);
    }
    std::string host = host_from_text(base_url);
    return host.empty() ? std::string("Velmora") : host;
}

}  // namespace velmora
