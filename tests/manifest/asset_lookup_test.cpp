/*
 * Checks how a requested path is matched to a table of files. The path is decoded and loses one
 * trailing slash, then is tried as it is, with .html added, and as a folder with an index.html. If
 * nothing matches, /index.html is served, so an unknown path still gets the page.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "manifest/app_manifest.hpp"

namespace {

using manifest::Asset;

// C++ has no arrays of length zero, so the empty contents are a span of length 0 over this one
// byte.
constexpr std::uint8_t no_bytes[1] = {0};

// The paths and types are views. The tests pass string literals, which live as long as the
// program.
Asset asset(std::string_view path, std::string_view mime) {
    return Asset{path, mime, std::span(no_bytes, 0)};
}

const std::array page_files{
    asset("/index.html", "text/html"),
    asset("/assets/index-BqrhQ4fJ.js", "text/javascript"),
    asset("/assets/index-DsK_2HBR.css", "text/css"),
    asset("/favicon.svg", "image/svg+xml"),
};

struct LookupCase {
    const char* name;
    const char* request_path;
    const char* served_path;
};

TEST(LookupAsset, AnswersEveryPathFromTheTable) {
    // In "/favicon%2.svg" the two characters after the percent sign are no hexadecimal number, so
    // the text stays as it is, matches no file and gets the document. "/favicon.svg//" becomes
    // "/favicon.svg/" after one slash is removed, which matches nothing either.
    const LookupCase cases[] = {
        {"root", "/", "/index.html"},
        {"empty path", "", "/index.html"},
        {"document", "/index.html", "/index.html"},
        {"script", "/assets/index-BqrhQ4fJ.js", "/assets/index-BqrhQ4fJ.js"},
        {"style sheet with a trailing slash", "/assets/index-DsK_2HBR.css/", "/assets/index-DsK_2HBR.css"},
        {"hyphen written as %2D", "/assets/index%2DDsK_2HBR.css", "/assets/index-DsK_2HBR.css"},
        {"lower-case escape", "/assets/index%2dDsK_2HBR.css", "/assets/index-DsK_2HBR.css"},
        {"site icon", "/favicon.svg", "/favicon.svg"},
        {"unknown path falls back to the document", "/settings", "/index.html"},
        {"path without extension finds .html", "/index", "/index.html"},
        {"percent-encoded slash is decoded", "%2Ffavicon.svg", "/favicon.svg"},
        {"broken escape stays literal", "/favicon%2.svg", "/index.html"},
        {"invalid UTF-8 after decoding", "/%FF%FE", "/index.html"},
        {"only one trailing slash is removed", "/favicon.svg//", "/index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Asset* served = manifest::lookup_asset(page_files, c.request_path);
        // Stops the test before the pointer is used. Unknown paths must give the document and not
        // a null pointer.
        ASSERT_NE(served, nullptr);
        EXPECT_EQ(served->path, c.served_path);
    }
}

TEST(LookupAsset, ServesEachFileWithTheMediaTypeOfItsRow) {
    EXPECT_EQ(manifest::lookup_asset(page_files, "/")->mime_type, "text/html");
    EXPECT_EQ(manifest::lookup_asset(page_files, "/assets/index-DsK_2HBR.css/")->mime_type, "text/css");
    EXPECT_EQ(manifest::lookup_asset(page_files, "/favicon.svg")->mime_type, "image/svg+xml");
}

TEST(LookupAsset, TriesHtmlThenDirectoryIndexBeforeTheDocument) {
    // There is no entry for "/settings" or "/help" themselves, so these requests have to go
    // through the later steps. "/help/" first loses its slash, then "/help.html" is not found, and
    // "/help/index.html" is.
    const std::array files{
        asset("/index.html", "text/html"),
        asset("/settings.html", "text/html"),
        asset("/help/index.html", "text/html"),
    };
    EXPECT_EQ(manifest::lookup_asset(files, "/settings")->path, "/settings.html");
    EXPECT_EQ(manifest::lookup_asset(files, "/help")->path, "/help/index.html");
    EXPECT_EQ(manifest::lookup_asset(files, "/help/")->path, "/help/index.html");
    EXPECT_EQ(manifest::lookup_asset(files, "/other")->path, "/index.html");
}

TEST(LookupAsset, DecodedNonAsciiPathsMatchTheirUtf8Key) {
    // The key holds the two UTF-8 bytes of "é". %C3%A9 decodes to the same two bytes, so the two
    // paths compare equal byte for byte.
    const std::array files{asset("/index.html", "text/html"), asset("/caf\xC3\xA9.svg", "image/svg+xml")};
    EXPECT_EQ(manifest::lookup_asset(files, "/caf%C3%A9.svg")->path, "/caf\xC3\xA9.svg");
}

}  // namespace
