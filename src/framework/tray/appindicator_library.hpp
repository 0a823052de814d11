#pragma once
// The indicator library, loaded at run time so that the program neither links
// it nor needs its headers. Both libayatana-appindicator3 and the older
// libappindicator3 export the same C API; the few calls used here are declared
// by hand.

#include <expected>
#include <memory>
#include <span>
#include <string>

#include <gtk/gtk.h>

namespace framework::detail {

/// The library's instance type, a GObject.
struct AppIndicator;

/// Values of AppIndicatorCategory and AppIndicatorStatus.
inline constexpr int indicator_category_application_status = 0;
inline constexpr int indicator_status_active = 1;
/// Exported as the item's Status "NeedsAttention", with the attention icon.
inline constexpr int indicator_status_attention = 2;

inline constexpr const char* indicator_library_missing =
    "Failed to load ayatana-appindicator3 or appindicator3 dynamic library";

struct AppIndicatorApi {
    AppIndicator* (*new_with_path)(const gchar* id, const gchar* icon_name, int category, const gchar* icon_theme_path);
    void (*set_status)(AppIndicator* self, int status);
    void (*set_menu)(AppIndicator* self, GtkMenu* menu);
    void (*set_icon_full)(AppIndicator* self, const gchar* icon_name, const gchar* icon_desc);
    void (*set_attention_icon_full)(AppIndicator* self, const gchar* icon_name, const gchar* icon_desc);
    void (*set_title)(AppIndicator* self, const gchar* title);
};

class AppIndicatorLibrary {
public:
    /// Opens the first of `names` that loads and looks up the calls. Fails with
    /// `indicator_library_missing` when none loads, or names the missing call.
    static std::expected<AppIndicatorLibrary, std::string> load(std::span<const char* const> names);

    const AppIndicatorApi& api() const { return m_api; }
    /// The name that loaded.
    const std::string& name() const { return m_name; }

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    AppIndicatorLibrary(std::unique_ptr<void, Closer> handle, std::string name, AppIndicatorApi api)
        : m_handle(std::move(handle)), m_name(std::move(name)), m_api(api) {}

    std::unique_ptr<void, Closer> m_handle;
    std::string m_name;
    AppIndicatorApi m_api;
};

}  // namespace framework::detail
