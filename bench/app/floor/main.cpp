// app-bench-floor PAGE_DIR
//
// The floor the application is measured against: one GTK window with one
// WebKit view at WebKit's default settings, showing the application's built
// page from PAGE_DIR through a custom scheme. No bridge is installed, so the
// page's first call fails and it settles on its sign-in form. A user script
// marks that moment by titling the page "floor ready", which the window takes
// over as its own title for the benchmark to see from outside.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* ready_script = R"js(
new MutationObserver((changes, observer) => {
  if (document.querySelector("form.auth-form")) {
    observer.disconnect();
    document.title = "floor ready";
  }
}).observe(document, { childList: true, subtree: true });
)js";

std::string_view mime_type_of(std::string_view path) {
    if (path.ends_with(".html")) return "text/html";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

struct Floor {
    std::string page_dir;
    GtkWidget* window = nullptr;
};

void serve_file_cb(WebKitURISchemeRequest* request, gpointer data) {
    const auto& floor = *static_cast<const Floor*>(data);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    if (path.find("..") != std::string::npos) path = "/index.html";
    const std::string file_name = floor.page_dir + path;
    g_autofree gchar* contents = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(file_name.c_str(), &contents, &length, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    g_autoptr(GInputStream) stream =
        g_memory_input_stream_new_from_data(g_steal_pointer(&contents), static_cast<gssize>(length), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length),
                                     std::string(mime_type_of(path)).c_str());
}

void title_changed_cb(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    if (title) gtk_window_set_title(GTK_WINDOW(static_cast<Floor*>(data)->window), title);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: app-bench-floor PAGE_DIR\n");
        return 2;
    }
    Floor floor{argv[1]};

    g_autoptr(WebKitWebContext) context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "velmora", serve_file_cb, &floor, nullptr);

    // The view is floating until the window takes it.
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(ready_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);

    floor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(floor.window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(floor.window), 420, 720);
    gtk_container_add(GTK_CONTAINER(floor.window), GTK_WIDGET(view));
    g_signal_connect(view, "notify::title", G_CALLBACK(title_changed_cb), &floor);
    g_signal_connect(floor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    webkit_web_view_load_uri(view, "velmora://localhost/index.html");
    gtk_widget_show_all(floor.window);
    gtk_main();
    return 0;
}
