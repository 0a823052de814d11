/*
 * Carries a request for a save path to the main thread, where the window is looked up and the
 * dialog shown, and hands the answer to a callback on a runtime worker. `attach` has to come
 * first: until then a request ends in the no-window error.
 */
#include "lib/save_dialogs.hpp"

#include <memory>

#include "framework/main_thread.hpp"
#include "lib/lib.hpp"

namespace shell {

void SaveDialogs::attach(framework::AppHandle app) {
    m_app.emplace(app);
}

void SaveDialogs::choose(file_export::SaveOffer offer, SaveChosen chosen) {
    framework::post_to_main_thread([this, offer = std::move(offer), chosen = std::move(chosen)]() mutable {
        framework::Window* window = m_app ? m_app->get_window(main_window_label) : nullptr;
        if (!window) {
            chosen(std::unexpected(std::string("There is no window to show the save dialog over")));
            return;
        }
        // Off the main thread from here: the file is written and synced there.
        auto on_worker = [&runtime = m_app->runtime(),
                          chosen = std::move(chosen)](std::optional<std::filesystem::path> path) mutable {
            runtime.spawn([chosen = std::move(chosen), path = std::move(path)]() mutable { chosen(std::move(path)); });
        };
        // Tested after the window lookup, so an automated answer needs a window too, and it takes
        // the same way to a worker as a real one.
        if (m_automation_answer) {
            on_worker(*m_automation_answer);
            return;
        }
        window->choose_save_path(
            {.title = "Export peers", .folder = std::move(offer.folder), .name = std::move(offer.name)},
            std::move(on_worker));
    });
}

}  // namespace shell
