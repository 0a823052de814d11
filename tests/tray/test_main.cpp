// The tray tests need GTK on a display and a session bus: run them under
// tests/support/desktop-session. Each run gets its own runtime directory, so that the
// icon files it leaves (or not) can be checked, and a critical log message
// fails the test that caused it.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

// libayatana-appindicator 0.5.92 reports this when it loses a start-up race
// that the tray icon repairs; any other critical is a fault.
constexpr std::string_view known_library_critical = "g_dbus_proxy_new: assertion 'G_IS_DBUS_CONNECTION";

GLogWriterOutput fail_on_critical(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        std::string_view message;
        for (gsize i = 0; i < count; ++i) {
            if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].length < 0) {
                message = static_cast<const char*>(fields[i].value);
            }
        }
        if (message.find(known_library_critical) == std::string_view::npos) {
            ADD_FAILURE() << "critical log message: " << message;
        }
    }
    return g_log_writer_standard_streams(level, fields, count, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // Before GTK starts: GLib reads XDG_RUNTIME_DIR once.
    char runtime_dir[] = "/tmp/tray-test-runtime-XXXXXX";
    if (!mkdtemp(runtime_dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", runtime_dir, 1);

    g_log_set_writer_func(fail_on_critical, nullptr, nullptr);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "tray tests need an X display and a session bus: run them under tests/support/desktop-session\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(runtime_dir);
    return result;
}
