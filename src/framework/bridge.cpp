#include "framework/bridge.hpp"

#include <string>

#include "framework/core/call.hpp"
#include "glib/glib_handle.hpp"
#include "framework/main_thread.hpp"
#include "framework/page_value.hpp"
#include "framework/scheme.hpp"

namespace framework {
namespace {

// Owns what an answer needs until the main thread delivers it; WebKit objects
// are only touched and released there.
struct PendingReply {
    glib::GObjectPtr<JSCContext> context;
    glib::GHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
};

/// The answer's JSON text as a string of the page's engine, made from its
/// bytes, which the engine copies once (as Latin-1 when they are ASCII): from
/// a C string it would first convert them to UTF-16, about twice the time on
/// the main thread for a large peer list.
glib::GObjectPtr<JSCValue> answer_value(JSCContext* context, const std::string& text) {
    glib::GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
    return glib::GObjectPtr<JSCValue>::adopt(jsc_value_new_string_from_bytes(context, bytes.get()));
}

Reply make_reply(JSCValue* message, WebKitScriptMessageReply* reply) {
    auto pending = std::make_unique<PendingReply>(
        PendingReply{glib::GObjectPtr<JSCContext>::ref(jsc_value_get_context(message)),
                     decltype(PendingReply::reply)(webkit_script_message_reply_ref(reply))});
    return Reply([pending = std::move(pending)](Answer answer) mutable {
        post_to_main_thread([owned = std::move(pending), answer = std::move(answer)]() mutable {
            if (answer) {
                // The answer crosses to the page as its JSON text, which the page
                // parses: building the value here would parse a large peer list
                // on the main thread and then copy it object by object.
                auto value = answer_value(owned->context.get(), *answer);
                webkit_script_message_reply_return_value(owned->reply.get(), value.get());
            } else {
                webkit_script_message_reply_return_error_message(owned->reply.get(), answer.error().c_str());
            }
        });
    });
}

/// The call in the page's message: read from the value itself where it is
/// plain data, else from its JSON text.
std::expected<PageCall, std::string> read_page_call(JSCValue* message) {
    if (auto json = json_of_page_value(message)) return page_call_of(std::move(*json));
    glib::GCharPtr text(jsc_value_to_json(message, 0));
    return parse_page_call(text ? std::string_view(text.get()) : std::string_view());
}

const Facility* find_facility(std::span<const std::unique_ptr<Facility>> facilities, std::string_view name) {
    for (const auto& facility : facilities)
        if (facility->name() == name) return facility.get();
    return nullptr;
}

}  // namespace

Bridge::Bridge(WebKitWebView* view, WebKitUserContentManager* content_manager, Targets targets)
    : m_view(view), m_content_manager(content_manager), m_targets(std::move(targets)) {
    webkit_user_content_manager_register_script_message_handler_with_reply(m_content_manager,
                                                                           m_targets.handler_name.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + m_targets.handler_name;
    m_handler_id = g_signal_connect(m_content_manager, signal.c_str(), G_CALLBACK(message_cb), this);
}

Bridge::~Bridge() {
    g_signal_handler_disconnect(m_content_manager, m_handler_id);
    webkit_user_content_manager_unregister_script_message_handler(m_content_manager, m_targets.handler_name.c_str());
}

gboolean Bridge::message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer self) {
    static_cast<Bridge*>(self)->handle(message, make_reply(message, reply));
    return TRUE;  // we answer, possibly later
}

void Bridge::handle(JSCValue* message, Reply reply) {
    // Only the app's own page may call: the access token is handed out here.
    const char* uri = webkit_web_view_get_uri(m_view);
    if (!uri || origin_of(uri) != m_targets.app_origin) {
        reply.reject("calls are accepted only from the application's own page");
        return;
    }

    auto call = read_page_call(message);
    if (!call) {
        reply.reject(call.error());
        return;
    }

    if (auto target = facility_operation(call->name)) {
        if (!manifest::is_operation_allowed(m_targets.permissions, m_targets.window_label, origin_of(uri), m_targets.app_origin,
                                            target->facility, target->operation)) {
            reply.reject(call->name + " is not allowed");
            return;
        }
        if (target->facility == "window") {
            call_window(target->operation, call->args, std::move(reply));
            return;
        }
        auto* facility = const_cast<Facility*>(find_facility(m_targets.facilities, target->facility));
        if (!facility) {
            reply.reject(call->name + " is not available");
            return;
        }
        facility->call(target->operation, call->args, std::move(reply));
        return;
    }

    Invocation invocation{std::move(call->name), std::move(call->args), std::move(reply)};
    if (!(*m_targets.command_handler)(invocation, *m_targets.runtime))
        invocation.reply.reject("Command " + invocation.command + " not found");
}

void Bridge::call_window(std::string_view operation, const nlohmann::json& args, Reply reply) {
    if (operation == "set_title") {
        auto title = args.find("title");
        if (title == args.end() || !title->is_string()) {
            reply.reject("window:set_title needs a text `title`");
            return;
        }
        m_targets.window->set_title(title->get<std::string>());
        reply.resolve("null");
        return;
    }
    reply.reject("window:" + std::string(operation) + " is not available");
}

}  // namespace framework
