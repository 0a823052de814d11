// The tray tests need GTK on a display and a session bus: run them under
// desktop_session.sh. Each run gets its own runtime directory, so that the
// icon files it leaves (or not) can be checked.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "tray tests need an X display and a session bus: run them under desktop_session.sh\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(runtime_dir);
    return result;
}
