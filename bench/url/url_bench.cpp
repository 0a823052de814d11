// Parse time of ordinary URLs, and of 1 MiB inputs of shapes that make a naive parser
// quadratic. Every shape should parse in milliseconds at a rate in the hundreds of MB/s
// range down to tens; a rate that falls with the size is the sign of a quadratic step.
#include "url/url.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Whole units are appended until the length reaches total, so the result can overshoot by up to
// one unit less a byte: "../" for 262144 bytes gives 87382 units, 262146 bytes. The extra unit in
// the reserve keeps that last append from reallocating. The unit must not be empty, or the loop
// never ends.
std::string repeat(std::string_view unit, std::size_t total) {
    std::string out;
    out.reserve(total + unit.size());
    while (out.size() < total) {
        out += unit;
    }
    return out;
}

void bm_ordinary(benchmark::State& state) {
    const auto base = url::parse("https://api.example.com/api/peers");
    for (auto _ : state) {
        benchmark::DoNotOptimize(url::parse("https://User@API.Example.com:443/api/../api/peers?x=1#top"));
        // Resolved against the base's directory /api/, this gives /v2/peers?page=2.
        benchmark::DoNotOptimize(url::parse("../v2/peers?page=2", &*base));
        // The literal is split because a hex escape takes every hex digit after it, and the "c" of
        // "cher" would join \xBC.
        benchmark::DoNotOptimize(
            url::parse("https://b\xC3\xBC"
                       "cher.example/"));
    }
}
BENCHMARK(bm_ordinary);

struct Shape {
    const char* name;
    std::string prefix;
    std::string unit;
    std::string suffix;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"dot_dot_segments", "https://h.example/", "../", "x"},
        {"encoded_dot_dot_segments", "https://h.example/", "%2e%2e/", "x"},
        {"file_drive_letters", "file:///", "C:/", ""},
        {"backslashes", "https://h.example", "\\", ""},
        {"at_signs", "https://", "@", "h.example/"},
        {"userinfo", "https://", "u:p@", "h.example/"},
        {"colons", "https://", ":", "/"},
        {"open_brackets", "https://", "[", "/"},
        {"ipv6_pieces", "https://[", "1:", "]/"},
        {"ipv4_parts", "https://", "1.", "/"},
        {"ascii_host", "https://", "a", "/"},
        {"idn_labels", "https://", "\xC3\xA9.", "/"},
        {"fullwidth_host", "https://", "\xEF\xBC\xA1", "/"},
        {"opaque_path_spaces", "sc:", " ", "?"},
        {"query", "https://h.example/?", "\xC3\xA9 ", ""},
        {"scheme_letters_relative", "", "a", ""},
    };
    return all;
}

void bm_megabyte(benchmark::State& state, const Shape& shape) {
    const std::string input =
        shape.prefix + repeat(shape.unit, static_cast<std::size_t>(state.range(0))) + shape.suffix;
    // The shape without a scheme parses only as a path relative to this base.
    const auto base = url::parse("https://h.example/dir/");
    for (auto _ : state) {
        benchmark::DoNotOptimize(url::parse(input, &*base));
    }
    // Counts the whole input, prefix, suffix and overshoot included, not just the requested size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}

// The initializer runs before main, so the shapes are registered by the time the benchmarks start.
const bool registered = [] {
    for (const auto& shape : shapes()) {
        // From 256 KiB to 1 MiB a linear parse takes four times as long at the same rate; a
        // quadratic one takes sixteen times as long, at a quarter of the rate.
        benchmark::RegisterBenchmark((std::string{"megabyte/"} + shape.name).c_str(), bm_megabyte, shape)
            ->Arg(1 << 18)
            ->Arg(1 << 20)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
