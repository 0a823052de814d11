#include "app_manifest.hpp"

#include <string>

namespace manifest {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            int high = hex_value(path[i + 1]);
            int low = hex_value(path[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += path[i];
    }
    return bytes;
}

// Invalid UTF-8 sequences become U+FFFD, one per maximal invalid subpart.
std::string replace_invalid_utf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j < length && i + j < n; ++j) {
            unsigned char lo = j == 1 ? low : 0x80, hi = j == 1 ? high : 0xBF;
            if (s[i + j] < lo || s[i + j] > hi) break;
        }
        if (j == length) {
            out.append(bytes, i, length);
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += j;
    }
    return out;
}

const Asset* find(const AssetTable& assets, std::string_view path) {
    for (const Asset& asset : assets)
        if (asset.path == path) return &asset;
    return nullptr;
}

}  // namespace

const Asset* lookup_asset(const AssetTable& assets, std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    const std::string path = replace_invalid_utf8(percent_decode(request_path));
    const std::string key = path.empty() ? std::string("index.html") : path.substr(path.starts_with('/') ? 1 : 0);

    // e.g. "/settings" tries "/settings", "/settings.html", "/settings/index.html", then "/index.html".
    for (const std::string& candidate : {"/" + key, "/" + key + ".html", "/" + key + "/index.html"})
        if (const Asset* asset = find(assets, candidate)) return asset;
    return find(assets, "/index.html");
}

}  // namespace manifest
