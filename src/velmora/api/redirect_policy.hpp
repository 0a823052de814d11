#pragma once
// Which redirects list_peers follows, and where the access token may go.

#include "url/url.hpp"

namespace velmora {

/// Redirects followed in a row before the call fails.
inline constexpr int max_redirects = 10;

/// 301, 302, 303, 307 and 308 are followed (always with GET); other 3xx
/// statuses are final answers.
bool is_followed_redirect(long status);

/// True when `target` has the origin of `original` (scheme, host and
/// effective port), so the Authorization field may be sent there. The scheme
/// counts on its own: https://host:8443 to http://host:8443 would send the
/// token in clear text to the same port.
bool keeps_authorization(const url::Url& original, const url::Url& target);

}  // namespace velmora
