/*
 * Turns a request path into an entry of the asset table: the path is decoded, a few candidate
 * names are tried in order, and the first match wins.
 */
#include "manifest/app_manifest.hpp"

#include <string>

#include "url/text.hpp"

namespace manifest {
namespace {

const Asset* find(const AssetTable& assets, std::string_view path) {
    for (const Asset& asset : assets)
        if (asset.path == path) return &asset;
    return nullptr;
}

}  // namespace

const Asset* lookup_asset(const AssetTable& assets, std::string_view request_path) {
    // Runs before decoding, so only a literal slash goes: "/settings/" becomes "/settings", and
    // "/" becomes empty, which selects index.html below.
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    const std::string path = url::to_scalar_values(url::percent_decode(request_path));
    const std::string key = path.empty() ? std::string("index.html") : path.substr(path.starts_with('/') ? 1 : 0);

    // e.g. "/settings" tries "/settings", "/settings.html", "/settings/index.html", then "/index.html".
    for (const std::string& candidate : {"/" + key, "/" + key + ".html", "/" + key + "/index.html"})
        if (const Asset* asset = find(assets, candidate)) return asset;
    // Null only when the table has no "/index.html" either.
    return find(assets, "/index.html");
}

}  // namespace manifest
