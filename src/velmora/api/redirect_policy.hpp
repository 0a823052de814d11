#pragma once
// Which redirects list_peers follows, and where the access token may go.

#include "url/url.hpp"

namespace velmora {

/// Redirects followed in a row before the call fails.
inline constexpr int max_redirects = 10;

/// 301, 302, 303, 307 and 308 are followed (always with GET); other 3xx
/// statuses are final answers.
bool is_followed_redirect(long status);

/// True when `target` has the host and effective port of `original`, so the
/// Authorization field may be sent there. Moving from https to http changes
/// the default port and so drops it.
bool keeps_authorization(const url::Url& original, const url::Url& target);

}  // namespace velmora
