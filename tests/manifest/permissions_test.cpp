/*
 * Checks which page, in which window, may use which operation of which facility. One table of
 * cases goes through `manifest::is_operation_allowed` together with the real
 * `manifest::permission_table()`, so an edit to that table shows up here. A refused row mostly
 * differs from a granted one in a single column, so a failing row points at the column that
 * decided.
 */
#include <gtest/gtest.h>

#include "manifest/app_manifest.hpp"

namespace {

// Used in two places: as the page's origin in the rows, and in the loop as the app's own origin
// that the page's is compared with.
constexpr std::string_view app_origin = "velmora://localhost";

struct PermissionCase {
    const char* name;
    std::string_view label;
    std::string_view origin;
    std::string_view facility;
    std::string_view operation;
    bool allowed;
};

TEST(IsOperationAllowed, GrantsOnlyTheTableToTheMainWindowsOwnPage) {
    const PermissionCase cases[] = {
        {"settings store load", "main", app_origin, "store", "load", true},
        {"settings store get", "main", app_origin, "store", "get", true},
        {"settings store set", "main", app_origin, "store", "set", true},
        {"settings store delete", "main", app_origin, "store", "delete", true},
        {"settings store save", "main", app_origin, "store", "save", true},
        {"settings store notice", "main", app_origin, "store", "notice", true},
        {"clipboard write", "main", app_origin, "clipboard", "write_text", true},
        {"window title", "main", app_origin, "window", "set_title", true},
        {"window query", "main", app_origin, "window", "inner_size", true},
        {"window size change", "main", app_origin, "window", "set_size", false},
        {"window hide", "main", app_origin, "window", "hide", false},
        {"window decorations", "main", app_origin, "window", "set_decorations", false},
        {"clipboard read", "main", app_origin, "clipboard", "read_text", false},
        {"unknown facility", "main", app_origin, "shell", "execute", false},
        {"another window", "settings", app_origin, "store", "get", false},
        {"label differing in case", "Main", app_origin, "store", "get", false},
        {"label pattern is not a prefix", "main2", app_origin, "store", "get", false},
        {"remote page", "main", "https://example.com", "store", "get", false},
        {"app scheme with another host", "main", "velmora://evil", "clipboard", "write_text", false},
        {"operation differing in case", "main", app_origin, "store", "Get", false},
    };
    const auto table = manifest::permission_table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manifest::is_operation_allowed(table, c.label, c.origin, app_origin, c.facility, c.operation),
                  c.allowed);
    }
}

}  // namespace
