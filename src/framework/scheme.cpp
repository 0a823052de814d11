#include "framework/scheme.hpp"

#include <string>

#include "framework/core/glib_handle.hpp"

namespace framework {
namespace {

void finish_with(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, const char* mime) {
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream, size));
    webkit_uri_scheme_response_set_content_type(response.get(), mime);
    // Explicit headers, so that the page's own fetches see the media type too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", mime);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_not_found(WebKitURISchemeRequest* request) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

/// A held answer, given up to the request; its text moves into the stream.
void finish_with_answer(WebKitURISchemeRequest* request, std::string answer) {
    auto* text = new std::string(std::move(answer));
    auto bytes = GHandle<GBytes, g_bytes_unref>(g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    finish_with(request, stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get())), "application/json");
}

void handle_request_cb(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& sources = *static_cast<const SchemeSources*>(user_data);
    const char* requested = webkit_uri_scheme_request_get_path(request);
    const std::string_view path = requested ? requested : "";
    if (path.starts_with(AnswerHandoff::path_prefix)) {
        auto answer = sources.answers->take(path);
        if (answer)
            finish_with_answer(request, std::move(*answer));
        else
            finish_not_found(request);
        return;
    }
    const manifest::Asset* asset = manifest::lookup_asset(*sources.assets, path);
    if (!asset) {
        finish_not_found(request);
        return;
    }
    // The bytes are compiled in, so the stream can point at them without a copy.
    auto stream = GObjectPtr<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr));
    const std::string mime(asset->mime_type);
    finish_with(request, stream.get(), static_cast<gint64>(asset->bytes.size()), mime.c_str());
}

}  // namespace

std::string app_origin_for(std::string_view scheme) {
    return std::string(scheme) + "://localhost";
}

void register_app_scheme(WebKitWebContext* context, std::string_view scheme_name, const SchemeSources& sources) {
    const std::string scheme(scheme_name);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), handle_request_cb,
                                           const_cast<SchemeSources*>(&sources), nullptr);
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
