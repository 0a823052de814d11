// A peer list's body received by the HTTP engine from a local server, one
// fresh connection a transfer as the app makes them: the time from the
// request to the whole body in hand, at the sizes of the large accounts.
// The body is the cost that grows with the list; headers and the connection
// are the same at every size.

#include <benchmark/benchmark.h>

#include <future>
#include <string>

#include "common/bench_bodies.hpp"
#include "velmora/api/http_engine.hpp"
#include "velmora/http_test_server.hpp"

namespace {

using velmora::bench::peer_list_body;

/// Serves peer_list_body(n) at /peers/n, on loopback, for the whole run.
velmora::testing::HttpTestServer& server() {
    static velmora::testing::HttpTestServer serving = [] {
        velmora::testing::HttpTestServer started;
        started.routes().Get(R"(/peers/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(peer_list_body(std::stoul(request.matches[1])), "application/json");
        });
        started.start();
        return started;
    }();
    return serving;
}

void receive_body(benchmark::State& state) {
    const auto peers = static_cast<std::size_t>(state.range(0));
    velmora::HttpEngine engine;
    const std::string url = server().base_url() + "/peers/" + std::to_string(peers);
    const std::size_t expected = peer_list_body(peers).size();
    for (auto _ : state) {
        std::promise<std::size_t> received;
        engine.start({.url = url, .headers = {}}, [&](velmora::HttpResult result) {
            received.set_value(result && result->status == 200 ? result->body.size() : 0);
        });
        if (received.get_future().get() != expected) state.SkipWithError("the body did not arrive whole");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * expected));
}

}  // namespace

BENCHMARK(receive_body)->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
