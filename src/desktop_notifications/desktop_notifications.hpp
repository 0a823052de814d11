#pragma once
// Desktop notifications, sent to the session's org.freedesktop.Notifications
// service over D-Bus. The application has no application id of its own (no
// single-instance rule), so GNotification, which needs one, cannot serve.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace desktop_notifications {

/// How long one notification waits for the service by default: a service
/// that hangs must not hold the worker that sends them for D-Bus's 25 s.
inline constexpr std::chrono::seconds default_answer_limit{5};

/// Sends notifications in the application's name, with its icon and desktop entry.
class DesktopNotifications {
public:
    explicit DesktopNotifications(std::chrono::seconds answer_limit = default_answer_limit)
        : m_answer_limit(answer_limit) {}

    /// Shows one notification, its texts bounded and escaped as `notification_text.hpp`
    /// says (the body escaped when the service lists "body-markup"). Blocks on
    /// the session bus for at most the answer limit, so call it off the main
    /// thread. Fails with a text when no service takes it or it does not answer
    /// in time.
    std::expected<void, std::string> show(std::string_view summary, std::string_view body) const;

private:
    std::chrono::seconds m_answer_limit;
};

}  // namespace desktop_notifications
