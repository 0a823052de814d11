// Properties checked on every input, besides the sanitizers' own:
// - a URL that parses serializes to ASCII, and its href parses again to the same href;
// - converting a domain a chunk of labels at a time gives what one ICU call gives.
#include "url/idna.hpp"
#include "url/url.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* property, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", property, a.c_str(), b.c_str());
    std::abort();
}

void check_url(const url::Url& parsed) {
    const std::string href = parsed.href();
    if (!std::all_of(href.begin(), href.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        fail("href is not ASCII", href, "");
    }
    // Every accessor must be callable and consistent with href.
    const std::string rebuilt = parsed.protocol() + (parsed.has_host() ? "//" : "") + parsed.username() +
                                (parsed.password().empty() ? "" : ":" + parsed.password()) +
                                (parsed.username().empty() && parsed.password().empty() ? "" : "@") + parsed.host();
    if (!href.starts_with(rebuilt)) {
        fail("href does not start with its scheme and authority", href, rebuilt);
    }
    const auto reparsed = url::parse(href);
    if (!reparsed) {
        fail("href does not parse again", href, "");
    }
    if (reparsed->href() != href) {
        fail("href changes when parsed again", href, reparsed->href());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider{data, size};
    const bool with_base = provider.ConsumeBool();
    const std::string base_text = with_base ? provider.ConsumeRandomLengthString(size) : std::string{};
    const std::string input = provider.ConsumeRemainingBytesAsString();

    std::optional<url::Url> base;
    if (with_base) {
        base = url::parse(base_text);
        if (base) {
            check_url(*base);
        }
    }
    if (const auto parsed = url::parse(input, base ? &*base : nullptr)) {
        check_url(*parsed);
    }

    if (input.size() <= 256) {
        const auto whole = url::detail::uts46_to_ascii(input, 1 << 20);
        const auto chunked = url::detail::uts46_to_ascii(input, 8);
        if (whole != chunked) {
            fail("chunked domain conversion differs", whole.value_or("<failure>"), chunked.value_or("<failure>"));
        }
    }
    return 0;
}
