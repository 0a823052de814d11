/*
 * Stateless checks for list_peers' redirects: first the status, then the new target against the
 * call's original URL, not the previous hop.
 */
#include "velmora/api/redirect_policy.hpp"

namespace velmora {

bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool keeps_authorization(const url::Url& original, const url::Url& target) {
    return target.scheme() == original.scheme() && target.hostname() == original.hostname() &&
           target.effective_port() == original.effective_port();
}

}  // namespace velmora
