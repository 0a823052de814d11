#pragma once
// The tray icon: a status-notifier indicator with a menu of plain items,
// check items, radio items and separators.
//
// The indicator library (libayatana-appindicator3, or libappindicator3) is
// loaded at run time. On that backend the desktop opens the menu when the icon
// is clicked and reports no clicks to the program, and the icon carries no
// tooltip: `on_event`, `menu_on_left_click` and `tooltip` are kept for a
// backend that has them.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct MenuItem {
    enum class Kind { plain, check, radio, separator };
    /// Reported when the item is chosen; a separator needs none.
    std::string id{};
    /// Shown as it is: an underscore is an underscore, not a mnemonic.
    std::string label{};
    bool enabled = true;
    /// In GTK's accelerator syntax, e.g. "<Control>q"; shown next to the label.
    std::optional<std::string> accelerator{};
    Kind kind = Kind::plain;
    /// For a check item: whether it shows its check mark. For a radio item:
    /// whether it is the chosen one; a click does not move the mark, only the
    /// next menu does, so that it shows what the program decided.
    bool checked = false;

    bool operator==(const MenuItem&) const = default;
};

enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave } kind;
    std::optional<MouseButton> button;        // for clicks
    std::optional<ButtonState> button_state;  // for single clicks
    double x = 0, y = 0;                      // pointer position
    struct Rect {
        int x, y, width, height;
    } icon_rect{};
};

struct TraySettings {
    /// The program's name: names the icon's image, its directory and the indicator.
    std::string name;
    /// Straight-alpha RGBA, icon_width * icon_height * 4 bytes. Read during build only.
    std::span<const std::uint8_t> icon_rgba;
    /// The image shown while the icon asks for attention (see set_attention):
    /// the same size as `icon_rgba`, or empty for none. Read during build only.
    std::span<const std::uint8_t> attention_icon_rgba{};
    int icon_width = 32, icon_height = 32;
    std::vector<MenuItem> menu;
    std::string tooltip;
    /// The indicator's title, which hosts show in their lists of items.
    std::string title;
    bool menu_on_left_click = true;
    /// The callbacks run on the main thread and must not destroy the TrayIcon.
    std::move_only_function<void(std::string_view item_id)> on_menu;
    /// Never called by the indicator backend.
    std::move_only_function<void(const TrayIconEvent&)> on_event;
    /// Called when host_available() changes.
    std::move_only_function<void(bool shown)> on_host_changed;
};

/// The indicator libraries tried in order, ayatana first as the maintained one.
inline constexpr std::array<const char*, 2> indicator_library_names{"libayatana-appindicator3.so.1",
                                                                    "libappindicator3.so.1"};

class TrayIcon {
public:
    /// Builds the icon on the main thread, after GTK is initialised; the caller
    /// owns it. Fails with "Failed to load ayatana-appindicator3 or appindicator3
    /// dynamic library" when none of `libraries` loads, or with another text
    /// naming the fault. The image goes to a private directory under the user's
    /// runtime directory.
    static std::expected<std::unique_ptr<TrayIcon>, std::string> build(
        TraySettings settings, std::span<const char* const> libraries = indicator_library_names);

    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    /// Removes the icon from the desktop, and its image file and directory.
    ~TrayIcon();

    /// Whether a tray host shows the icon now: a StatusNotifierWatcher accepted
    /// it, or an XEmbed system tray is there for the library's fallback. False
    /// until the asynchronous registration has been answered.
    bool host_available() const;

    /// Replaces the menu; the desktop sees the new one at once. Fails, keeping
    /// the menu as it was, when validate_menu() refuses `items`. Must not be
    /// called from within `on_menu`, whose item it would destroy.
    std::expected<void, std::string> set_menu(std::vector<MenuItem> items);

    /// Sets the title that hosts show in their lists of items.
    void set_title(std::string title);

    /// Asks for the user's attention, or stops asking: the item's status
    /// becomes "NeedsAttention", shown with the attention image, or "Active"
    /// again.
    void set_attention(bool wanted);

    /// The PNG the indicator shows.
    const std::filesystem::path& icon_file() const;

    /// The PNG shown while asking for attention; empty when there is none.
    std::filesystem::path attention_icon_file() const;

private:
    struct Impl;
    explicit TrayIcon(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

/// Checks that a menu can be built: at least one item, every id non-empty and
/// unique (separators excepted), every accelerator valid.
std::expected<void, std::string> validate_menu(const std::vector<MenuItem>& items);

/// Whether a watcher of status notifier items owns its name on the session
/// bus now, so that an icon would be shown. Blocks for at most `timeout`;
/// no bus, no answer in time or an error count as no watcher.
bool status_notifier_watcher_present(std::chrono::milliseconds timeout);

}  // namespace framework
