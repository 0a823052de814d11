#include <cstdlib>
#include <filesystem>
#include <optional>

#include "lib/lib.hpp"

// The same application, drivable by WebKitWebDriver; built for tests only.
// VELMORA_AUTOMATION_SAVE_PATH, read here and in no other build, answers
// every save dialog with that file, so that an export can be driven.
int main() {
    std::optional<std::filesystem::path> save_path;
    if (const char* path = std::getenv("VELMORA_AUTOMATION_SAVE_PATH"); path != nullptr && *path != '\0')
        save_path.emplace(path);
    shell::run_for_automation(std::move(save_path));
}
