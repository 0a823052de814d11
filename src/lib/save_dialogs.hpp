#pragma once
// Where an export is saved: the desktop's save dialog over the window, or in
// the automation build a path the tests gave, so that they can drive it.

#include <filesystem>
#include <optional>

#include "file_export/export_file.hpp"
#include "framework/app.hpp"
#include "lib/commands/commands.hpp"

namespace shell {

class SaveDialogs {
public:
    /// `automation_answer`: given only by the automation build, answered for
    /// every dialog without showing one.
    explicit SaveDialogs(std::optional<std::filesystem::path> automation_answer)
        : m_automation_answer(std::move(automation_answer)) {}

    /// Main thread, at setup: the window the dialog is shown over.
    void attach(framework::AppHandle app);

    /// Any thread: shows the dialog on the main thread and returns at once.
    /// `chosen` runs once: on a runtime worker (it writes the file) after the
    /// dialog's response, or at once where there is no window to show it over.
    void choose(file_export::SaveOffer offer, SaveChosen chosen);

private:
    const std::optional<std::filesystem::path> m_automation_answer;
    // Main thread only.
    std::optional<framework::AppHandle> m_app;
};

}  // namespace shell
