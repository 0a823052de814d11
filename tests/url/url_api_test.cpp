// The record accessors beyond the URL API's ten, and input that is not UTF-8.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The lookup takes the scheme as it stands, without folding case. file is a special scheme and yet
// has no port, so an empty result does not mean a non-special one.
TEST(UrlDefaultPort, SpecialSchemesHaveTheirsOthersNone) {
    EXPECT_EQ(url::default_port("http"), 80);
    EXPECT_EQ(url::default_port("https"), 443);
    EXPECT_EQ(url::default_port("ws"), 80);
    EXPECT_EQ(url::default_port("wss"), 443);
    EXPECT_EQ(url::default_port("ftp"), 21);
    EXPECT_EQ(url::default_port("file"), std::nullopt);
    EXPECT_EQ(url::default_port("gopher"), std::nullopt);
    EXPECT_EQ(url::default_port("HTTP"), std::nullopt);  // schemes are lower case once parsed
}

// port_number is what the URL itself still carries after parsing; effective_port falls back to the
// scheme's default when that is empty. Only the second can therefore be set while the other is
// not.
struct RecordCase {
    const char* name;
    const char* input;
    const char* scheme;
    bool has_host;
    bool is_special;
    std::optional<std::uint16_t> port_number;
    std::optional<std::uint16_t> effective_port;
};

// In the first row 443 equals the default of https, so port_number is empty and effective_port
// 443. Under http the same 443 is kept. Port 0 is a real port, not an absent one, and a host may
// be present but empty. In the last row the first colon ends the scheme, as dots are allowed in
// one, and 8080/api becomes an opaque path.
const RecordCase record_cases[] = {
    {"default port is dropped", "HTTPS://example.com:443/", "https", true, true, std::nullopt, 443},
    {"explicit port", "http://example.com:8080/", "http", true, true, 8080, 8080},
    {"no port", "http://example.com/", "http", true, true, std::nullopt, 80},
    {"port zero", "http://example.com:0/", "http", true, true, 0, 0},
    {"another scheme's default stays", "http://example.com:443/", "http", true, true, 443, 443},
    {"file has the empty host", "file:///etc/hosts", "file", true, true, std::nullopt, std::nullopt},
    {"non-special with host", "git://example.com:9418/repo", "git", true, false, 9418, 9418},
    {"non-special with empty host", "sc:///path", "sc", true, false, std::nullopt, std::nullopt},
    {"opaque path has no host", "mailto:someone@example.com", "mailto", false, false, std::nullopt, std::nullopt},
    {"host and port without scheme read as scheme", "example.com:8080/api", "example.com", false, false, std::nullopt,
     std::nullopt},
};

TEST(UrlRecord, AccessorsReportTheRecord) {
    for (const auto& row : record_cases) {
        SCOPED_TRACE(row.name);
        const auto parsed = url::parse(row.input);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->scheme(), row.scheme);
        EXPECT_EQ(parsed->has_host(), row.has_host);
        EXPECT_EQ(parsed->is_special(), row.is_special);
        EXPECT_EQ(parsed->port_number(), row.port_number);
        EXPECT_EQ(parsed->effective_port(), row.effective_port);
    }
}

struct ResolveCase {
    const char* name;
    const char* base;
    const char* input;
    const char* href;  // nullptr: failure
};

// Redirect targets resolved against the URL that was asked for.
const ResolveCase resolve_cases[] = {
    {"absolute path", "https://api.example.com/api/peers", "/v2/peers", "https://api.example.com/v2/peers"},
    {"relative path", "https://api.example.com/api/peers", "clients?page=2",
     "https://api.example.com/api/clients?page=2"},
    {"scheme-relative keeps scheme", "https://api.example.com/api/peers", "//other.example:8443/x",
     "https://other.example:8443/x"},
    {"other scheme wins", "https://api.example.com/api/peers", "http://api.example.com/api/peers",
     "http://api.example.com/api/peers"},
    {"dot segments cannot climb above the root", "https://h.example/a/b", "../../../../c", "https://h.example/c"},
    {"fragment only keeps the query", "https://h.example/a?q=1", "#top", "https://h.example/a?q=1#top"},
    {"empty input drops the fragment", "https://h.example/a?q=1#top", "", "https://h.example/a?q=1"},
    {"no base for a host name", nullptr, "api.example.com", nullptr},
};

// A relative path replaces the last segment of the base: clients?page=2 against /api/peers gives
// /api/clients?page=2. Each .. removes one segment and does nothing at the root, so four of them
// against /a/b leave /c.
TEST(UrlResolve, RelativeReferencesResolveAgainstTheBase) {
    for (const auto& row : resolve_cases) {
        SCOPED_TRACE(row.name);
        std::optional<url::Url> base;
        if (row.base != nullptr) {
            base = url::parse(row.base);
            ASSERT_TRUE(base.has_value());
        }
        // parse receives a pointer into the local base, which stays in scope until the checks are
        // done; a row without a base passes null.
        const auto parsed = url::parse(row.input, base ? &*base : nullptr);
        if (row.href == nullptr) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->href(), row.href);
        }
    }
}

struct Utf8Case {
    const char* name;
    std::string input;
    const char* href;  // nullptr: failure
};

// Bytes that are not UTF-8 count as U+FFFD, as a browser's string conversion would make them.
TEST(UrlUtf8, IllFormedBytesReadAsReplacementCharacter) {
    // Some literals are split before b because a hex escape takes in every hex digit that follows.
    // U+FFFD is EF BF BD in UTF-8. The truncated E2 82 is one replacement, while ED A0 80 gives
    // three, since A0 cannot follow ED and each byte then fails alone. Paths, queries, fragments
    // and opaque hosts keep the character percent-encoded; a domain may not contain it.
    const Utf8Case cases[] = {
        {"stray continuation byte in path",
         "https://h.example/a\x80"
         "b",
         "https://h.example/a%EF%BF%BDb"},
        {"truncated sequence in query", "https://h.example/?q=\xE2\x82", "https://h.example/?q=%EF%BF%BD"},
        {"encoded surrogate in fragment", "https://h.example/#\xED\xA0\x80",
         "https://h.example/#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"opaque host",
         "sc://a\xFF"
         "b/",
         "sc://a%EF%BF%BDb/"},
        {"domain host fails",
         "https://a\xFF"
         "b/",
         nullptr},
        {"percent-encoded invalid byte in domain fails", "https://a%FFb/", nullptr},
        {"valid multibyte text passes through encoded", "https://h.example/\xC3\xA9", "https://h.example/%C3%A9"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto parsed = url::parse(row.input);
        if (row.href == nullptr) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->href(), row.href);
        }
    }
}

TEST(UrlHost, InternationalAndNumericHostsAreCanonical) {
    // In 0x7f.1 the first part is 127 and the last fills the remaining three bytes, giving
    // 127.0.0.1. The IPv6 row folds its five leading zero groups into "::". The trailing dot of a
    // host stays, and an already encoded xn-- name comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"https://B\xC3\xBC"
         "cher.Example/",
         "xn--bcher-kva.example"},
        {"https://EXAMPLE.com./", "example.com."},
        {"http://0x7f.1/", "127.0.0.1"},
        {"http://[0:0:0:0:0:ffff:7f00:1]/", "[::ffff:7f00:1]"},
        {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
    };
    // The input serves as the trace, as these rows have no name.
    for (const auto& [input, hostname] : cases) {
        SCOPED_TRACE(input);
        const auto parsed = url::parse(input);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->hostname(), hostname);
    }
}

}  // namespace
