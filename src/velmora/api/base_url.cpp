#include "velmora/api/base_url.hpp"

#include "velmora/text/unicode_text.hpp"

namespace velmora {

std::string normalize_base_url(std::string_view api_url) {
    std::string_view base = trim_unicode_white_space(api_url);
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return std::string(base);
}

}  // namespace velmora
