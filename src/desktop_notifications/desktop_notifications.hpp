#pragma once
// Desktop notifications, sent to the session's org.freedesktop.Notifications
// service. The application has no application id of its own (no
// single-instance rule), so GNotification, which needs one, cannot serve.

#include <expected>
#include <mutex>
#include <string>

namespace desktop_notifications {

/// Names the application to the notification library for as long as it
/// lives; make one, before any notification, and keep it while commands run.
class DesktopNotifications {
public:
    DesktopNotifications();
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    /// Shows one notification; blocks on the session bus, so call it off the
    /// main thread. Fails with a text when no service takes it.
    std::expected<void, std::string> show(const std::string& summary, const std::string& body) const;

private:
    // The library finds its bus connection on first use without a lock of its own.
    mutable std::mutex m_sending;
};

}  // namespace desktop_notifications
