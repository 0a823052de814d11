/*
 * Answers requests for the application's own URI scheme from a table of assets in memory, and
 * works out the origin strings that go with it. Registration hands WebKit a plain pointer to the
 * table, and each request gets it back as user data. An unknown path ends as a not-found error, a
 * known one as a stream with its size and media type.
 */
#include "framework/scheme.hpp"

#include <string>

#include "glib/glib_handle.hpp"

namespace framework {
namespace {

void handle_request_cb(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& assets = *static_cast<const manifest::AssetTable*>(user_data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const manifest::Asset* asset = manifest::lookup_asset(assets, path ? path : "");
    if (!asset) {
        glib::GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // The bytes are compiled in, so the stream can point at them without a copy.
    auto stream = glib::GObjectPtr<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr));
    // The calls below take C strings, and this copy is sure to end in a NUL.
    const std::string mime(asset->mime_type);
    auto response = glib::GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->bytes.size())));
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    // Explicit headers, so that the page's own fetches see the media type too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string app_origin_for(std::string_view scheme) {
    return std::string(scheme) + "://localhost";
}

void register_app_scheme(WebKitWebContext* context, std::string_view scheme_name, const manifest::AssetTable& assets) {
    const std::string scheme(scheme_name);
    // User data is an untyped, non-const pointer, so const is cast away here and restored by the
    // handler, which only reads. The null destroy notify leaves the table with its owner.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), handle_request_cb,
                                           const_cast<manifest::AssetTable*>(&assets), nullptr);
    // A secure context, so the page's own clipboard interface works as a fallback.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

std::string_view origin_of(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const auto path_start = uri.find_first_of("/?#", scheme_end + 3);
    return uri.substr(0, path_start);
}

}  // namespace framework
