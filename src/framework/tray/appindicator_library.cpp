/*
 * Opens the first indicator library the dynamic loader accepts and fills a table of function
 * pointers from it. The handle, the name and the table move into the returned object together, so
 * the library stays open as long as its pointers are held there. A name that fails to open moves
 * the search on, but a library that opens and lacks a call ends it with an error.
 */
#include "framework/tray/appindicator_library.hpp"

#include <dlfcn.h>

namespace framework::detail {

void AppIndicatorLibrary::Closer::operator()(void* handle) const {
    dlclose(handle);
}

std::expected<AppIndicatorLibrary, std::string> AppIndicatorLibrary::load(std::span<const char* const> names) {
    for (const char* name : names) {
        // The library registers GObject types, which can never be unregistered:
        // RTLD_NODELETE keeps its code mapped after the last dlclose.
        std::unique_ptr<void, Closer> handle(dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        if (!handle) continue;

        std::string missing;
        // Function is deduced from the table's field, so the cast matches its signature. Only the
        // first missing symbol is kept for the error.
        auto lookup = [&]<typename Function>(Function& target, const char* symbol) {
            target = reinterpret_cast<Function>(dlsym(handle.get(), symbol));
            if (!target && missing.empty()) missing = symbol;
        };
        AppIndicatorApi api{};
        lookup(api.new_with_path, "app_indicator_new_with_path");
        lookup(api.set_status, "app_indicator_set_status");
        lookup(api.set_menu, "app_indicator_set_menu");
        lookup(api.set_icon_full, "app_indicator_set_icon_full");
        lookup(api.set_attention_icon_full, "app_indicator_set_attention_icon_full");
        lookup(api.set_title, "app_indicator_set_title");
        if (!missing.empty()) return std::unexpected(std::string(name) + " has no function " + missing);
        return AppIndicatorLibrary(std::move(handle), name, api);
    }
    return std::unexpected(std::string(indicator_library_missing));
}

}  // namespace framework::detail
