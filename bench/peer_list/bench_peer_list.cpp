// The peer list pipeline (read, convert, write) against simdjson's DOM parse
// of the same bytes (the floor), with a new parser each time and with one kept
// as the pipeline keeps its own, and nlohmann::json's parse (the usual choice).
// Compare figures from one whole run, not from filtered ones: glibc gives
// memory back to the kernel depending on the largest blocks freed so far, so
// the page faults each benchmark pays depend on what ran before it.

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <string>

#include "common/bench_bodies.hpp"
#include "velmora/peer_list/peer_conversion.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"
#include "velmora/peer_list/peer_list_writer.hpp"

namespace {

using velmora::bench::peer_list_body;

void pipeline(benchmark::State& state) {
    const std::string& json = peer_list_body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // As fetch_peers does it: the reading is gone once converted.
        velmora::PeerList list = [&] {
            velmora::PeerListReading reading = velmora::read_peer_list(json);
            if (reading.error) state.SkipWithError(reading.error->c_str());
            return velmora::to_peer_list(std::move(reading));
        }();
        std::string written = velmora::write_peer_list(list.peers);
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void simdjson_dom_parse(benchmark::State& state) {
    const simdjson::padded_string json(peer_list_body(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(json).get(root)) state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// The pipeline keeps its parser between lists; this is the floor it meets.
void simdjson_dom_parse_kept_parser(benchmark::State& state) {
    const simdjson::padded_string json(peer_list_body(static_cast<std::size_t>(state.range(0))));
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Sized and faulted in before timing, as the pipeline's kept buffers are.
    if (parser.parse(json).get(root)) state.SkipWithError("simdjson failed");
    for (auto _ : state) {
        if (parser.parse(json).get(root)) state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void nlohmann_parse(benchmark::State& state) {
    const std::string& json = peer_list_body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        nlohmann::json root = nlohmann::json::parse(json);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

}  // namespace

// Every benchmark over the same list sizes, timed alike.
void over_list_sizes(benchmark::internal::Benchmark* registered) {
    registered->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.3);
}

BENCHMARK(pipeline)->Apply(over_list_sizes);
BENCHMARK(simdjson_dom_parse)->Apply(over_list_sizes);
BENCHMARK(simdjson_dom_parse_kept_parser)->Apply(over_list_sizes);
BENCHMARK(nlohmann_parse)->Apply(over_list_sizes);

BENCHMARK_MAIN();
