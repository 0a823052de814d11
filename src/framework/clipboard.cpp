#include "framework/clipboard.hpp"

#include <string>

#include <gtk/gtk.h>

namespace framework {

void ClipboardFacility::call(std::string_view operation, const nlohmann::json& args, Reply reply) {
    if (operation != "write_text") {
        reply.reject("clipboard:" + std::string(operation) + " is not available");
        return;
    }
    auto text = args.find("text");
    if (text == args.end() || !text->is_string()) {
        reply.reject("clipboard:write_text needs a text `text`");
        return;
    }
    write_text(text->get_ref<const std::string&>());
    reply.resolve("null");
}

void ClipboardFacility::write_text(std::string_view text) {
    const std::string value(text);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, value.c_str(), static_cast<gint>(value.size()));
    // Any target may be stored by the clipboard manager at exit.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    m_wrote = true;
}

void ClipboardFacility::on_exit() {
    // Storing waits for a clipboard manager, so only do it when we own content.
    if (m_wrote) gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace framework
