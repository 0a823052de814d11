// Inputs of a megabyte built to trip a parser that is not linear. These check results only;
// bench/url measures the time.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exactly 1,048,576 bytes. Several tests rely on the exact figure, since a one-byte unit repeated
// this often has this very length.
constexpr std::size_t megabyte = 1 << 20;

// unit repeated until the result is at least total bytes long.
std::string repeat(std::string_view unit, std::size_t total = megabyte) {
    // Whole units are appended, so the result may overshoot: "../" gives 349,526 copies, or
    // 1,048,578 bytes. The extra unit.size() in the reservation covers that. The unit must not be
    // empty, or the loop would not end.
    std::string out;
    out.reserve(total + unit.size());
    while (out.size() < total) {
        out += unit;
    }
    return out;
}

// EXPECT_EQ for texts that may be a megabyte long: a mismatch shows only their start.
void expect_text(const std::string& actual, std::string_view expected) {
    if (actual != expected) {
        ADD_FAILURE() << "expected " << expected << ", got " << actual.size() << " bytes starting "
                      << actual.substr(0, 120);
    }
}

std::string repeat_times(std::string_view unit, std::size_t count) {
    // The total is an exact multiple of the unit, so the loop in repeat() stops after precisely
    // count copies.
    return repeat(unit, unit.size() * count);
}

TEST(UrlPathological, DotSegmentsCollapseToTheRoot) {
    for (const std::string_view unit : {"../", "%2e%2e/", ".%2E/", "./"}) {
        SCOPED_TRACE(std::string{unit});
        const auto parsed = url::parse("https://h.example/" + repeat(unit) + "x");
        ASSERT_TRUE(parsed.has_value());
        expect_text(parsed->pathname(), "/x");
    }
}

TEST(UrlPathological, ManySegmentsArePopped) {
    // Each "a/" and its "../" take five bytes together, so both runs add up to about a megabyte.
    constexpr std::size_t segments = megabyte / 5;
    const auto parsed = url::parse("https://h.example/" + repeat_times("a/", segments) + repeat_times("../", segments));
    ASSERT_TRUE(parsed.has_value());
    expect_text(parsed->pathname(), "/");

    const auto one_left =
        url::parse("https://h.example/" + repeat_times("a/", segments) + repeat_times("../", segments - 1));
    ASSERT_TRUE(one_left.has_value());
    expect_text(one_left->pathname(), "/a/");
}

TEST(UrlPathological, ManyAtSignsGoIntoTheUsername) {
    const std::string ats = repeat("@");
    const auto parsed = url::parse("https://" + ats + "h.example/");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->hostname(), "h.example");
    // Only the last "@" ends the credentials. The ones before it become "%40" in the username,
    // three bytes each.
    EXPECT_EQ(parsed->username().size(), (ats.size() - 1) * 3);

    const auto credentials = url::parse("https://" + repeat("u:p@") + "h.example/");
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->hostname(), "h.example");
}

TEST(UrlPathological, MalformedAuthoritiesFail) {
    // Each unit breaks the host or port in its own way; "1." for instance reads as an IPv4 address
    // with far too many parts.
    for (const std::string_view unit : {"[", ":", "[:", "::::1", "1.", "%"}) {
        SCOPED_TRACE(std::string{unit});
        EXPECT_FALSE(url::parse("https://" + repeat(unit) + "/").has_value());
    }
    EXPECT_FALSE(url::parse("https://h.example:" + repeat("9") + "/").has_value());
    EXPECT_FALSE(url::parse("sc://" + repeat("[") + "/").has_value());
}

TEST(UrlPathological, LongComponentsArePreserved) {
    const auto long_host = url::parse("https://" + repeat("a") + "/");
    ASSERT_TRUE(long_host.has_value());
    EXPECT_EQ(long_host->hostname().size(), megabyte);

    // Leading zeros add nothing to the value, so the port stays in range despite its length.
    const auto zero_port = url::parse("https://h.example:" + repeat("0") + "8080/");
    ASSERT_TRUE(zero_port.has_value());
    EXPECT_EQ(zero_port->port_number(), 8080);

    // The first "#" starts the fragment, which leaves only " ?" as the query.
    const auto query = url::parse("https://h.example/?" + repeat(" ?#"));
    ASSERT_TRUE(query.has_value());
    expect_text(query->search(), "?%20?");

    // The final "x" keeps the spaces from being trailing ones, which the parser strips from its
    // input.
    const auto opaque = url::parse("sc:" + repeat(" ") + "x");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(opaque->pathname().size(), megabyte + 1);
}

TEST(UrlPathological, SchemeLikeTextWithoutColonIsRelative) {
    const auto base = url::parse("https://h.example/dir/");
    ASSERT_TRUE(base.has_value());
    // With no colon the whole run might still be a scheme until its end; only then is it resolved
    // against the base.
    const auto parsed = url::parse(repeat("a"), &*base);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->pathname().size(), std::string{"/dir/"}.size() + megabyte);
    EXPECT_FALSE(url::parse(repeat("a")).has_value());
}

}  // namespace
