#pragma once
// The curl options every call to a management API shares.

#include <curl/curl.h>

namespace velmora {

/// Sets `url` on `easy` for one call that leaves nothing behind: http and
/// https only, no redirect followed (the caller decides where a token may
/// go), no connection reused, no names or TLS sessions cached, the peer's
/// certificate and name checked, and no signals. False when curl refuses one.
inline bool set_one_call_options(CURL* easy, const char* url) {
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, url);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    return ok;
}

}  // namespace velmora
