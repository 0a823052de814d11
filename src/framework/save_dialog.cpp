// The desktop's save dialog, declared in web_window.hpp beside the window it is shown over.
#include "framework/web_window.hpp"

#include <utility>

#include "glib/glib_handle.hpp"

namespace framework {
namespace {

struct Pending {
    SaveDialogAnswer answer;
};

void delete_pending_cb(gpointer data, GClosure*) {
    delete static_cast<Pending*>(data);
}

void save_response_cb(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto& pending = *static_cast<Pending*>(data);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        const glib::GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        if (file) chosen.emplace(file.get());
    }
    if (auto answer = std::exchange(pending.answer, nullptr)) answer(std::move(chosen));
    // The reference taken at creation; the emission holds its own until it ends,
    // and the last one going frees `pending` with the handler.
    g_object_unref(dialog);
}

}  // namespace

void show_save_dialog(GtkWindow* parent, SaveDialogRequest request, SaveDialogAnswer answer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // A folder that does not exist yet (a first ~/.ssh) leaves the dialog's own.
    if (request.folder) gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
    gtk_file_chooser_set_current_name(chooser, request.name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect_data(dialog, "response", G_CALLBACK(save_response_cb), new Pending{std::move(answer)},
                          delete_pending_cb, GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace framework
