#include "desktop_notifications/desktop_notifications.hpp"

#include <libnotify/notify.h>

#include "framework/core/glib_handle.hpp"
#include "identity/app_identity.hpp"

namespace desktop_notifications {

DesktopNotifications::DesktopNotifications() {
    // Only names the application; the service is reached on the first notification.
    notify_init(std::string(identity::product_name).c_str());
}

DesktopNotifications::~DesktopNotifications() {
    notify_uninit();
}

std::expected<void, std::string> DesktopNotifications::show(const std::string& summary, const std::string& body) const {
    const std::string icon(identity::identifier);
    std::lock_guard lock(m_sending);
    auto notification = framework::GObjectPtr<NotifyNotification>::adopt(
        notify_notification_new(summary.c_str(), body.empty() ? nullptr : body.c_str(), icon.c_str()));
    // Lets the desktop group the notification under the application's entry.
    notify_notification_set_hint(notification.get(), "desktop-entry", g_variant_new_string(icon.c_str()));
    framework::GErrorSlot error;
    if (!notify_notification_show(notification.get(), error.out())) {
        return std::unexpected("The desktop did not take the notification: " +
                               error.message("no notification service"));
    }
    return {};
}

}  // namespace desktop_notifications
