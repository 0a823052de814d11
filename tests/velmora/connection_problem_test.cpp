// What connection_problem tells of a URL, against loopback servers.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "http_test_server.hpp"
#include "raw_server.hpp"
#include "velmora/api/connection_problem.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::RawServer;
using testing::SilentListener;

std::string loopback(std::string_view scheme, std::uint16_t port) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

TEST(ConnectionProblem, NamesWhyAUrlCannotBeReached) {
    // The number outlives its listener. Binding to port 0 makes the kernel pick a free port, and
    // leaving the inner block closes the socket, so later connections to that port are refused.
    std::uint16_t closed = 0;
    {
        SilentListener listener;
        closed = listener.port();
    }
    // One server feeds two rows: its own base_url must give the certificate problem, while plain
    // http to the same port merely connects and must give other.
    HttpTestServer self_signed = HttpTestServer::self_signed();
    self_signed.start();
    // Takes the connection in the kernel's backlog and never answers the TLS hello.
    SilentListener silent;
    struct Case {
        const char* name;
        std::string api_url;
        ConnectionProblem expected;
    } const cases[] = {
        {"closed port", loopback("http", closed), ConnectionProblem::refused},
        {"closed port over https, trailing slash", loopback("https", closed) + "/ ", ConnectionProblem::refused},
        {"unknown name", "https://no-such-host.invalid", ConnectionProblem::unresolved},
        {"self-signed certificate", self_signed.base_url(), ConnectionProblem::certificate},
        {"no answer to the TLS hello", loopback("https", silent.port()), ConnectionProblem::timeout},
        {"plain server that accepts", loopback("http", self_signed.port()), ConnectionProblem::other},
        {"no scheme", "127.0.0.1:1", ConnectionProblem::other},
        {"not http", "ftp://127.0.0.1:1", ConnectionProblem::other},
        {"empty", "", ConnectionProblem::other},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto started = std::chrono::steady_clock::now();
        // Comparing names instead of enum values lets a failed row print readable text.
        EXPECT_EQ(connection_problem_name(connection_problem(row.api_url, 500ms)),
                  connection_problem_name(row.expected));
        // The call is given 500 ms; the 3 s bound leaves slack for a slow machine but still
        // catches a row that waits without regard to its timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

TEST(ConnectionProblem, ConnectsWithoutSendingARequest) {
    RawServer server([](const std::string&) { return RawServer::Reply{}; });
    // The empty Reply makes the server close without sending a byte, and an accepted connection
    // still reads as other.
    EXPECT_EQ(connection_problem(server.base_url(), 2s), ConnectionProblem::other);
    // The server notes a connection's bytes once the client has closed it.
    for (int wait = 0; wait < 200 && server.requests().empty(); ++wait) std::this_thread::sleep_for(10ms);
    // The wait above ends after 200 rounds of 10 ms even if nothing arrived, so this must stop the
    // test before the index below is used.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "");
}

}  // namespace
}  // namespace velmora
