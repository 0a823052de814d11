// The peer list pipeline (read, convert, write) against simdjson's DOM parse
// of the same bytes (the floor), with a new parser each time and with one kept
// as the pipeline keeps its own, and nlohmann::json's parse (the usual choice);
// and the pipeline of a refresh answered as changes to the answer before,
// and a first answer alone (each record digested).
// Compare figures from one whole run, not from filtered ones: glibc gives
// memory back to the kernel depending on the largest blocks freed so far, so
// the page faults each benchmark pays depend on what ran before it.

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <string>

#include "common/bench_bodies.hpp"
#include "velmora/api/sent_peer_lists.hpp"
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

// As fetch_peer_changes does it, for a list that did not change: each record
// digested and looked up in the answer before.
void changes_pipeline(benchmark::State& state) {
    const std::string& json = peer_list_body(static_cast<std::size_t>(state.range(0)));
    velmora::SentPeerLists sent;
    const auto answer = [&](std::string_view since) {
        velmora::PeerListReading reading = velmora::read_peer_list(json);
        if (reading.error) state.SkipWithError(reading.error->c_str());
        velmora::PeerList list = velmora::to_peer_list(std::move(reading));
        return sent.answer(velmora::write_peer_list_records(list.peers), since);
    };
    const std::string first = answer("");
    std::string since = first.substr(11, first.find('"', 11) - 11);
    for (auto _ : state) {
        std::string written = answer(since);
        benchmark::DoNotOptimize(written.data());
        since = written.substr(11, written.find('"', 11) - 11);
        // As the page does once it kept the list: its text goes and the answer before is forgotten.
        benchmark::DoNotOptimize(sent.take_text(since));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// A first answer alone, from a list already written: every record digested,
// every record sent. The answer is remembered, so each run makes a new store.
void first_answer(benchmark::State& state) {
    const std::string& json = peer_list_body(static_cast<std::size_t>(state.range(0)));
    const velmora::PeerList list = velmora::to_peer_list(velmora::read_peer_list(json));
    const velmora::WrittenPeerList written = velmora::write_peer_list_records(list.peers);
    for (auto _ : state) {
        state.PauseTiming();
        velmora::SentPeerLists sent;
        velmora::WrittenPeerList copy = written;
        state.ResumeTiming();
        std::string answer = sent.answer(std::move(copy), "");
        benchmark::DoNotOptimize(answer.data());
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
BENCHMARK(changes_pipeline)->Apply(over_list_sizes);
BENCHMARK(first_answer)->Apply(over_list_sizes);
BENCHMARK(simdjson_dom_parse)->Apply(over_list_sizes);
BENCHMARK(simdjson_dom_parse_kept_parser)->Apply(over_list_sizes);
BENCHMARK(nlohmann_parse)->Apply(over_list_sizes);

BENCHMARK_MAIN();
