#pragma once
// The command bridge: takes the page's calls from the webview, checks where
// they come from and what they may do, and hands them to a facility or the
// command handler. Answers travel back on the main thread.

#include <memory>
#include <span>
#include <string>

#include <webkit2/webkit2.h>

#include "framework/app.hpp"

namespace framework {

class Bridge {
public:
    struct Targets {
        std::string window_label;
        manifest::PermissionTable permissions;
        std::span<const std::unique_ptr<Facility>> facilities;
        CommandHandler* command_handler;
        Runtime* runtime;
        Window* window;  // the window whose page this bridge serves
        /// The script message handler's name, as the page calls it.
        std::string handler_name;
        /// The only origin whose page may call.
        std::string app_origin;
    };

    /// Registers the message handler on `content_manager`; `view` is the only
    /// view whose page may call.
    Bridge(WebKitWebView* view, WebKitUserContentManager* content_manager, Targets targets);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

private:
    static gboolean message_cb(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    void handle(JSCValue* message, Reply reply);
    void call_window(std::string_view operation, const nlohmann::json& args, Reply reply);

    WebKitWebView* m_view;
    WebKitUserContentManager* m_content_manager;
    gulong m_handler_id = 0;
    Targets m_targets;
};

}  // namespace framework
