/*
 * Matches six schemes by exact bytes, so "HTTP" fails and callers must lower-case first.
 */
#pragma once

#include <string_view>

namespace url::detail {

inline bool is_special_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp"
           || scheme == "file";
}

} // namespace url::detail
