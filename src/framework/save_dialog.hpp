#pragma once
// What the desktop's save dialog is asked and answers. No GTK type appears
// here; the dialog itself is WebWindow's (see web_window.hpp).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace framework {

struct SaveDialogRequest {
    std::string title;
    /// The folder the dialog opens in; none: the dialog's own choice.
    std::optional<std::filesystem::path> folder;
    /// The file name it offers.
    std::string name;
};

/// The chosen file, or none when the dialog was cancelled or closed.
using SaveDialogAnswer = std::move_only_function<void(std::optional<std::filesystem::path> chosen)>;

}  // namespace framework
