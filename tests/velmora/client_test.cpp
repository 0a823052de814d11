// The management API client and its commands against real loopback servers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "http_test_server.hpp"
#include "raw_server.hpp"
#include "velmora/api/http_engine.hpp"
#include "velmora/api/management_commands.hpp"
#include "velmora/api/redirect_policy.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::raw_response;
using testing::RawServer;
using testing::SilentListener;

using CommandFunction = void (*)(HttpEngine&, std::string, std::string, Completion);

// Turns one asynchronous command into a blocking call: the completion fulfils a promise from
// whichever thread runs it, and this thread waits on the matching future. It also relies on being
// answered once, because a second set_value on the same promise would throw std::future_error.
CommandResult run(HttpEngine& http, std::string api_url, std::string token, CommandFunction command = &fetch_peers) {
    // Shared: a call that answers after the wait below gave up must still
    // find its promise.
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    command(http, std::move(api_url), std::move(token),
            [promise](CommandResult result) { promise->set_value(std::move(result)); });
    // The wait has an end so that a lost completion shows up as a failed comparison rather than a
    // hung test run. Twenty seconds is far above the 1 s limits that the timeout tests below set,
    // so those calls should answer well before it.
    if (future.wait_for(20s) != std::future_status::ready) return std::unexpected(VelmoraError::client("<no answer>"));
    return future.get();
}

// Folds success and failure into one string so that a single EXPECT_EQ can check either. The
// prefix keeps them apart even when an error's text happens to equal a success body.
std::string text_of(const CommandResult& result) {
    return result ? "ok: " + *result : "error: " + result.error().text();
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again: "a" to "aa" in "ab" gives "aab" and stops. The pattern must not be empty, since
// an empty one matches at each position and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A port nothing listens on.
std::uint16_t closed_port() {
    // The listener lives only until this function returns. It serves to have a free port number
    // handed out, and the caller uses that number once the listener is gone.
    SilentListener listener;
    const std::string url = listener.base_url();
    return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// Each row gets a server of its own, so the recorded requests belong to that row alone. The raw
// head is then taken apart by hand, which lets the test see the exact bytes sent, including white
// space that an HTTP library might trim.
TEST(ListPeers, SendsOneGetWithExactlyThreeHeadersBesidesHost) {
    struct Case {
        const char* name;
        std::string api_url;  // {base} stands for the server's base URL
        std::string token;
        std::string path;
    } const cases[] = {
        {"plain", "{base}", "s3cret", "/api/peers"},
        {"white space and slashes around", "  {base}///  ", "s3cret", "/api/peers"},
        {"URL already ending in /api", "{base}/api", "s3cret", "/api/api/peers"},
        {"token used unchanged", "{base}", " a\tb \xC3\xA9 ", "/api/peers"},
        {"empty token", "{base}", "", "/api/peers"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server([](const std::string&) { return raw_response("200 OK", "[]"); });
        HttpEngine http;
        EXPECT_EQ(text_of(run(http, replace_all(row.api_url, "{base}", server.base_url()), row.token)), "ok: []");
        // An assertion that ends the test, not an expectation: front() below needs at least one
        // recorded request.
        ASSERT_EQ(server.requests().size(), 1u);
        std::istringstream head(server.requests().front());
        std::string request_line;
        std::getline(head, request_line);
        // getline removes only the line feed, so the carriage return of each CRLF stays. That is
        // why the request line is compared with a trailing \r, and why a line of just "\r" marks
        // the end of the head.
        EXPECT_EQ(request_line, "GET " + row.path + " HTTP/1.1\r");
        std::map<std::string, std::string> fields;
        for (std::string line; std::getline(head, line) && line != "\r";) {
            // Taking the first colon matters for Host, whose value has a colon of its own before
            // the port.
            const auto colon = line.find(':');
            std::string name = line.substr(0, colon);
            // Field names are case-insensitive in HTTP, so they are compared in lower case. The
            // cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Checked before the assignment, because the map would otherwise let a second field of
            // the same name replace the first without a trace.
            EXPECT_FALSE(fields.contains(name)) << name;
            // Skips the colon and one space, and drops the final \r. For "accept:
            // application/json\r" the colon is at 6 and the size is 25, so 16 characters are taken
            // from position 8. Nothing more is trimmed: an empty token must leave "Token " with
            // its trailing space.
            fields[name] = line.substr(colon + 2, line.size() - colon - 3);
        }
        const std::map<std::string, std::string> expected = {
            {"host", "127.0.0.1:" + std::to_string(server.port())},
            {"accept", "application/json"},
            {"authorization", "Token " + row.token},
            {"user-agent", "velmora-clients/0.1"},
        };
        // Comparing whole maps catches an extra field as well as a missing or different one.
        EXPECT_EQ(fields, expected);
    }
}

// One call and the text it must end in. Placeholders are used because the server's port is known
// only once the row's server runs; the same substitution is applied to the API URL and to the
// expected text, so both name the same port.
struct FailureCase {
    const char* name;
    std::string api_url;  // {base}: the raw server; {closed}: a port nothing listens on
    std::string token;
    RawServer::Reply reply;
    std::string expected;  // "ok: ..." or "error: ..."; {base} and {closed} replaced
    // False where the call fails before connecting or goes to the closed port. The request count
    // is checked exactly, so a silent retry or a followed redirect would fail the row too.
    bool reaches_server = true;
};

// The rows follow a call from start to end: input refused before any connection, connections that
// fail before a complete head, statuses outside 2xx, bodies that do not parse, and redirects. Once
// the head has arrived, a body cut short counts as empty: the 200 row reports end of input at
// column 0 although some JSON came, and the 503 row repeats its status instead of quoting "busy".
TEST(ListPeers, AnswersEveryOutcomeWithItsText) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port());
    // The excerpt limit applies to the decoded text. With 1,022 x's followed by the byte FF,
    // decoding turns that byte into U+FFFD, three bytes long, which would end at byte 1,025. It
    // does not fit into 1,024, so the cut falls back to 1,022 and the ellipsis follows there. A
    // body of exactly 1,024 bytes gets no ellipsis.
    const FailureCase cases[] = {
        {"empty API URL", "", "t", {}, "error: builder error", false},
        {"bare host name", "localhost", "t", {}, "error: builder error", false},
        {"host and port without scheme",
         "localhost:8080",
         "t",
         {},
         "error: builder error for url (localhost:8080/api/peers)",
         false},
        {"file scheme", "file:///srv", "t", {}, "error: builder error for url (file:///srv/api/peers)", false},
        {"ftp scheme",
         "ftp://example.com",
         "t",
         {},
         "error: builder error for url (ftp://example.com/api/peers)",
         false},
        {"line break in the token", "{base}", "a\r\nX-Injected: 1", {}, "error: builder error", false},
        {"DEL in the token", "{base}", "a\x7f", {}, "error: builder error", false},
        {"connection refused", "{closed}", "t", {}, "error: error sending request for url ({closed}/api/peers)", false},
        {"closed before the head",
         "{base}",
         "t",
         {"", false},
         "error: error sending request for url ({base}/api/peers)"},
        {"closed inside the status line",
         "{base}",
         "t",
         {"HTTP/1.1 200", false},
         "error: error sending request for url ({base}/api/peers)"},
        {"401 with empty body", "{base}", "t", raw_response("401 Unauthorized", ""),
         "error: Velmora API error (401 Unauthorized): 401 Unauthorized"},
        {"403 with a JSON body", "{base}", "t",
         raw_response("403 Forbidden", "{\"message\":\"token invalid\",\"code\":403}\n"),
         "error: Velmora API error (403 Forbidden): {\"message\":\"token invalid\",\"code\":403}\n"},
        {"reason phrase from the table, not the server", "{base}", "t", raw_response("404 Gone Fishing", ""),
         "error: Velmora API error (404 Not Found): 404 Not Found"},
        {"body of spaces is not empty", "{base}", "t", raw_response("500 Internal Server Error", "   "),
         "error: Velmora API error (500 Internal Server Error):    "},
        {"teapot", "{base}", "t", raw_response("418 I'm a teapot", ""),
         "error: Velmora API error (418 I'm a teapot): 418 I'm a teapot"},
        {"code without a reason phrase", "{base}", "t", raw_response("599 Whatever", ""),
         "error: Velmora API error (599 <unknown status code>): 599 <unknown status code>"},
        {"300 is a failure", "{base}", "t", raw_response("300 Multiple Choices", "pick one"),
         "error: Velmora API error (300 Multiple Choices): pick one"},
        {"304 is not followed", "{base}", "t", raw_response("304 Not Modified", "", "Location: /elsewhere\r\n"),
         "error: Velmora API error (304 Not Modified): 304 Not Modified"},
        {"299 is a success", "{base}", "t", raw_response("299 Custom", "[]"), "ok: []"},
        {"invalid UTF-8 in an error body", "{base}", "t", raw_response("502 Bad Gateway", "bad \xFF\xFE!"),
         "error: Velmora API error (502 Bad Gateway): bad \uFFFD\uFFFD!"},
        {"long error body cut to 1,024 bytes", "{base}", "t",
         raw_response("500 Internal Server Error", std::string(1024, 'x') + "yz"),
         "error: Velmora API error (500 Internal Server Error): " + std::string(1024, 'x') + "\u2026"},
        {"error body of 1,024 bytes whole", "{base}", "t",
         raw_response("500 Internal Server Error", std::string(1024, 'x')),
         "error: Velmora API error (500 Internal Server Error): " + std::string(1024, 'x')},
        {"error body cut after decoding, between characters", "{base}", "t",
         raw_response("500 Internal Server Error", std::string(1022, 'x') + "\xFFtail"),
         "error: Velmora API error (500 Internal Server Error): " + std::string(1022, 'x') + "\u2026"},
        {"invalid UTF-8 in a peer list", "{base}", "t", raw_response("200 OK", "[{\"id\":\"\xC3\"}]"),
         "ok: "
         "[{\"id\":\"\uFFFD\",\"name\":\"\uFFFD\",\"hostname\":null,\"ip\":null,\"ipv6\":null,\"connected\":false,"
         "\"last_seen\":null,"
         "\"os\":null,\"dns_label\":null,\"groups\":[],\"version\":null,\"city_name\":null,\"country_code\":null}]"},
        {"200 with empty body", "{base}", "t", raw_response("200 OK", ""),
         "error: Failed to parse peers JSON: EOF while parsing a value at line 1 column 0"},
        {"200 with an object", "{base}", "t", raw_response("200 OK", "{\"peers\":[]}"),
         "error: Failed to parse peers JSON: invalid type: map, expected a sequence at line 1 column 0"},
        {"200 with HTML", "{base}", "t", raw_response("200 OK", "<html></html>"),
         "error: Failed to parse peers JSON: expected value at line 1 column 1"},
        {"head arrived, body cut short",
         "{base}",
         "t",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[{\"id\":", false},
         "error: Failed to parse peers JSON: EOF while parsing a value at line 1 column 0"},
        {"error status, body cut short",
         "{base}",
         "t",
         {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 100\r\n\r\nbusy", false},
         "error: Velmora API error (503 Service Unavailable): 503 Service Unavailable"},
        {"interim 100 before the answer",
         "{base}",
         "t",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]", false},
         "ok: []"},
        {"chunked body",
         "{base}",
         "t",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n[\r\n1\r\n]\r\n0\r\n\r\n", false},
         "ok: []"},
        {"redirect without Location is final", "{base}", "t", raw_response("302 Found", ""),
         "error: Velmora API error (302 Found): 302 Found"},
        {"redirect to another scheme", "{base}", "t",
         raw_response("302 Found", "", "Location: ftp://files.example/x\r\n"),
         "error: error following redirect for url (ftp://files.example/x)"},
        {"redirect to a location that does not parse", "{base}", "t",
         raw_response("307 Temporary Redirect", "", "Location: http://exa mple/\r\n"),
         "error: error following redirect for url ({base}/api/peers)"},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server([&](const std::string&) { return row.reply; });
        // Defined after the server because it needs the server's address. The order of the two
        // replacements does not matter, as neither URL contains a placeholder.
        const auto fill = [&](std::string text) {
            return replace_all(replace_all(std::move(text), "{base}", server.base_url()), "{closed}", closed);
        };
        HttpEngine http;
        EXPECT_EQ(text_of(run(http, fill(row.api_url), row.token)), fill(row.expected));
        EXPECT_EQ(server.requests().size(), row.reaches_server ? 1u : 0u);
    }
}

// A Location is the server's text: an error that quotes where it led quotes an
// excerpt, however long the URL.
TEST(ListPeers, AnErrorQuotesALongUrlFromTheServerThroughAnExcerpt) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port());
    const std::string long_path = "/" + std::string(20'000, 'x');
    // Three ways for a server's URL to reach an error text: a scheme that is refused, one redirect
    // too many, and a target that cannot be connected to. In the second row each answer points to
    // the same long path again, so the call uses up its ten redirects and fails on the next.
    const struct {
        const char* name;
        RawServer::Responder reply;
        std::string starts;
    } cases[] = {
        {"a long Location of another scheme",
         [](const std::string&) {
             return raw_response("302 Found", "", "Location: ftp://files.example" + std::string(20'000, 'f') + "\r\n");
         },
         "error: error following redirect for url (ftp://files.example"},
        {"an eleventh redirect to a long URL",
         [&](const std::string&) { return raw_response("302 Found", "", "Location: " + long_path + "\r\n"); },
         "error: error following redirect for url (http://127.0.0.1:"},
        {"a long target that refuses connections",
         [&](const std::string&) { return raw_response("302 Found", "", "Location: " + closed + long_path + "\r\n"); },
         "error: error sending request for url (" + closed + "/xxx"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server(row.reply);
        HttpEngine http;
        const std::string text = text_of(run(http, server.base_url(), "t"));
        EXPECT_TRUE(text.starts_with(row.starts)) << text.substr(0, 200);
        // The closing parenthesis must follow the ellipsis, so only the URL is shortened and the
        // sentence around it stays whole. The size test in the message keeps the subtraction from
        // wrapping around on a short text, which would make substr throw.
        EXPECT_TRUE(text.ends_with("\u2026)")) << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        // Leaves room for the words around the excerpt. With 1,024 bytes of URL the redirect error
        // would come to 41 + 1,024 + 3 + 1 = 1,069 bytes, while the whole URL would take more than
        // 20,000.
        EXPECT_LE(text.size(), 1'150u);
    }
}

// A body is read only as far as it can serve: a peer list up to 64 MiB, an
// error body up to its excerpt. Past that the transfer stops, so however much
// a server sends, the client buffers no more.
TEST(ListPeers, StopsReadingABodyPastWhatItCanServe) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    // Announces 160 MiB and repeats a 1 MiB block to deliver them, so the transfer would go on far
    // beyond both limits unless the client leaves. In the peer list row the filler is spaces after
    // "[", which is still valid JSON so far, so the expected error can only be about size.
    const auto endless = [&](std::string status_line, std::string start, char filler) {
        return RawServer::Reply{
            .bytes =
                "HTTP/1.1 " + status_line + "\r\nContent-Length: " + std::to_string(160 * mib) + "\r\n\r\n" + start,
            .stream = std::string(mib, filler),
            .stream_bytes = 160 * mib,
        };
    };
    struct Case {
        const char* name;
        RawServer::Reply reply;
        std::string expected;
        // Looser than the client's own limit, because the server also counts bytes that sit in
        // socket buffers when the client goes away. 80 MiB for a 64 MiB list and 16 MiB for a 1
        // KiB excerpt still lie well below the 160 MiB on offer.
        std::size_t most_sent;  // the server sends less before the client leaves
    } const cases[] = {
        {"peer list past 64 MiB", endless("200 OK", "[", ' '),
         "error: Failed to parse peers JSON: the body is larger than 64 MiB", 80 * mib},
        {"error body past 64 MiB", endless("500 Internal Server Error", "", 'x'),
         "error: Velmora API error (500 Internal Server Error): " + std::string(1024, 'x') + "\u2026", 16 * mib},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server([&](const std::string&) { return row.reply; });
        HttpEngine http;
        EXPECT_EQ(text_of(run(http, server.base_url(), "t")), row.expected);
        EXPECT_LT(server.sent_bytes(), row.most_sent);
    }
}

// The denied case is compared with a live fetch_peers call to the same server rather than with a
// fixed text, so the two commands cannot drift apart unnoticed. Both calls need the same base URL,
// as an error may quote it.
TEST(TestConnection, AnswersNullOrTheSameErrorAsFetchPeers) {
    RawServer ok([](const std::string&) { return raw_response("200 OK", "[{\"id\":\"p\"}]"); });
    RawServer denied([](const std::string&) { return raw_response("401 Unauthorized", ""); });
    HttpEngine http;
    EXPECT_EQ(text_of(run(http, ok.base_url(), "t", &test_connection)), "ok: null");
    EXPECT_EQ(text_of(run(http, denied.base_url(), "t", &test_connection)), text_of(run(http, denied.base_url(), "t")));
    EXPECT_EQ(text_of(run(http, "", "t", &test_connection)), "error: builder error");
}

// /hop/N/api/peers redirects to /hop/N-1/api/peers, alternating the redirect
// statuses; /hop/0/api/peers answers with the Authorization it saw.
class Redirects : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.routes().Get(
            R"(/hop/(\d+)/api/peers)", [](const httplib::Request& request, httplib::Response& response) {
                // Counts down one per hop, so /hop/N takes N redirects before the final answer.
                // The status is chosen by N modulo 5: 10 gives 301, 9 gives 308, 8 gives 307. A
                // chain from 10 down to 1 therefore uses each of the five statuses twice.
                const int left = std::stoi(request.matches[1]);
                if (left == 0) {
                    // The header travels back to the test as the id of a peer. "none" stands for a
                    // missing header so that the id is never empty. The value goes into the JSON
                    // without escaping, so tokens used with this route must not contain quotes or
                    // backslashes.
                    const std::string authorization = request.get_header_value("Authorization");
                    response.set_content(
                        "[{\"id\":\"" + (authorization.empty() ? std::string("none") : authorization) + "\"}]",
                        "application/json");
                    return;
                }
                static const int statuses[] = {301, 302, 303, 307, 308};
                response.status = statuses[left % 5];
                response.set_header("Location", "/hop/" + std::to_string(left - 1) + "/api/peers");
            });
        m_server.start();
    }

    // Cuts the first id out of the peer list; 6 is the length of the marker "id":" with its three
    // quotes. A failed call returns its error text instead, which equals neither "Token t" nor
    // "none", so the comparison fails and shows the reason.
    std::string seen_authorization(const CommandResult& result) {
        if (!result) return "error: " + result.error().text();
        const auto start = result->find("\"id\":\"") + 6;
        return result->substr(start, result->find('"', start) - start);
    }

    // Declared before the engine, so it is destroyed after it: the client side is shut down while
    // the server still exists.
    HttpTestServer m_server;
    HttpEngine m_http;
};

// From /hop/10 the tenth redirect leads to /hop/0, which answers. From /hop/11 ten redirects reach
// only /hop/1; its answer would be the eleventh, and the error names the target that was not
// followed, /hop/0.
TEST_F(Redirects, FollowsTenInARowAndFailsOnTheEleventh) {
    EXPECT_EQ(seen_authorization(run(m_http, m_server.base_url() + "/hop/10", "t")), "Token t");
    EXPECT_EQ(text_of(run(m_http, m_server.base_url() + "/hop/11", "t")),
              "error: error following redirect for url (" + m_server.base_url() + "/hop/0/api/peers)");
}

TEST_F(Redirects, KeepsTheTokenOnlyOnTheOriginalOrigin) {
    const std::string port = std::to_string(m_server.port());
    HttpTestServer other;
    // Serves two rows: as the starting point of a call that then moves to the fixture's port, and
    // as the stop in the middle of the /bounce chain.
    other.routes().Get("/api/peers", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "http://127.0.0.1:" + port + "/hop/0/api/peers");
    });
    other.routes().Get("/to-other-host", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "http://localhost:" + port + "/hop/0/api/peers");
    });
    other.routes().Get("/away-and-back/api/peers", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "http://localhost:" + port + "/hop/0/api/peers");
    });
    other.start();
    // The fixture's server is already running when these routes are added. No request may be under
    // way while that happens, so all of them are registered before the first call in the loop.
    m_server.routes().Get("/bounce/api/peers", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", other.base_url() + "/api/peers");
    });
    m_server.routes().Get("/via-localhost/api/peers", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "http://localhost:" + port + "/hop/2/api/peers");
    });
    m_server.routes().Get("/absolute/api/peers", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 308;
        response.set_header("Location", m_server.base_url() + "/hop/1/api/peers");
    });

    // The last row is the telling one: /bounce goes to the other port and from there back to the
    // fixture's server. The final request is on the original origin again, yet the token must stay
    // away. A check that only compared the current target with the first URL would send it.
    struct Case {
        const char* name;
        std::string api_url;
        std::string seen;
    } const cases[] = {
        {"same host and port", m_server.base_url() + "/hop/3", "Token t"},
        {"same host, default port written out", "http://127.0.0.1:" + port + "/hop/1", "Token t"},
        {"same origin named in a whole URL", m_server.base_url() + "/absolute", "Token t"},
        {"another port", other.base_url() + "/", "none"},
        {"another host name for the same address", m_server.base_url() + "/via-localhost", "none"},
        {"dropped for good once it left", m_server.base_url() + "/bounce", "none"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(seen_authorization(run(m_http, row.api_url, "t")), row.seen);
    }
}

// Tests the decision alone, on parsed URLs and without a server. The port compared is the
// effective one: https without a port means 443, so writing ":443" changes nothing, whereas
// leaving out ":8443" moves to another origin. Hosts are compared whole, so a subdomain does not
// count as the same host.
TEST(RedirectPolicy, KeepsAuthorizationOnlyOnTheOriginalOrigin) {
    struct Case {
        const char* name;
        const char* original;
        const char* target;
        bool keeps;
    } const cases[] = {
        // Kept: scheme, host and effective port all equal.
        {"same origin, another path", "https://api.example/api/peers", "https://api.example/v2/api/peers", true},
        {"default port written out", "https://api.example/api/peers", "https://api.example:443/x", true},
        {"host letter case", "https://API.example/api/peers", "https://api.example/x", true},
        {"same origin on a port of its own", "https://api.example:8443/api/peers", "https://api.example:8443/x", true},
        {"same origin over http", "http://127.0.0.1:8080/api/peers", "http://127.0.0.1:8080/x", true},
        // Dropped: any part of the origin differs.
        {"https to http, default ports", "https://api.example/api/peers", "http://api.example/x", false},
        {"https to http, same host and port", "https://api.example:8443/api/peers", "http://api.example:8443/x", false},
        {"http to https, same host and port", "http://api.example:8080/api/peers", "https://api.example:8080/x", false},
        {"http to https, default ports", "http://api.example/api/peers", "https://api.example/x", false},
        {"port change", "https://api.example:8443/api/peers", "https://api.example/x", false},
        {"port change over http", "http://127.0.0.1:8080/api/peers", "http://127.0.0.1:8081/x", false},
        {"another host", "https://api.example/api/peers", "https://other.example/x", false},
        {"a subdomain is another host", "https://api.example/api/peers", "https://sub.api.example/x", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.original + " -> " + row.target);
        // Both parse results are dereferenced without a check, so each URL in the table must be
        // one that parses.
        EXPECT_EQ(keeps_authorization(*url::parse(row.original), *url::parse(row.target)), row.keeps);
    }
}

TEST(ListPeers, RejectsAnUntrustedCertificate) {
    HttpTestServer server = HttpTestServer::self_signed();
    // The route would answer with an empty list. If the certificate were accepted, the result
    // would be "ok: []" and the comparison below would fail.
    server.routes().Get("/api/peers", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("[]", "application/json");
    });
    server.start();
    HttpEngine http;
    EXPECT_EQ(text_of(run(http, server.base_url(), "t")), "error: error sending request for url (https://127.0.0.1:" +
                                                              std::to_string(server.port()) + "/api/peers)");
}

// The moment of silence decides the error. Without a head the request itself has failed; after a
// 200 head the unfinished body is treated as empty, so the parser reports the end of input at
// column 0 although "[" had arrived. The second member of each reply keeps the connection open
// instead of closing it.
TEST(ListPeers, GivesUpWhenTheServerFallsSilent) {
    HttpEngineOptions options;
    options.stall_timeout = 1s;
    HttpEngine http(std::move(options));
    struct Case {
        const char* name;
        RawServer::Reply reply;
        std::string expected;
    } const cases[] = {
        {"no head", {"", true}, "error: error sending request for url ({base}/api/peers)"},
        {"head, then silence in the body",
         {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n[", true},
         "error: Failed to parse peers JSON: EOF while parsing a value at line 1 column 0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server([&](const std::string&) { return row.reply; });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(text_of(run(http, server.base_url(), "t")), replace_all(row.expected, "{base}", server.base_url()));
        // Generous compared with the 1 s stall limit, but below the 20 s after which run() gives
        // up by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
}

// However steadily bytes trickle in, which the stall limit lets go on for
// ever, a call ends once it has taken the whole of its time.
TEST(ListPeers, GivesUpWhenTheCallTakesTooLong) {
    HttpEngineOptions options;
    options.request_time_limit = 1s;
    HttpEngine http(std::move(options));
    // A few bytes a second, for longer than any call may last.
    const auto trickle = [](std::string start, std::string byte) {
        // One byte each 250 ms, 1,000 times, takes 250 s. The gaps stay well under a second, so
        // the call is ended by its total time and not by a pause.
        return RawServer::Reply{
            .bytes = std::move(start), .stream = std::move(byte), .stream_bytes = 1000, .pause = 250ms};
    };
    // A redirect to `to` whose head takes 0.6 s to come.
    const auto slow_redirect = [](std::string to) {
        // The padding field holds the head open: three bytes at 200 ms each, and only the tail
        // ends the field and the head.
        return RawServer::Reply{
            .bytes = "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nX-Pad: ",
            .stream = "a",
            .stream_bytes = 3,
            .pause = 200ms,
            .tail = "\r\nContent-Length: 0\r\n\r\n",
        };
    };
    struct Case {
        const char* name;
        RawServer::Responder responder;
        std::string expected;
    } const cases[] = {
        {"head never completes", [&](const std::string&) { return trickle("HTTP/1.1 200 OK\r\nX-Pad: ", "a"); },
         "error: error sending request for url ({base}/api/peers)"},
        {"success body trickles",
         [&](const std::string&) { return trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n[", " "); },
         "error: Failed to parse peers JSON: EOF while parsing a value at line 1 column 0"},
        {"error body trickles",
         [&](const std::string&) {
             return trickle("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 1000\r\n\r\n", "x");
         },
         "error: Velmora API error (503 Service Unavailable): 503 Service Unavailable"},
        {"redirects share the call's time",
         [&](const std::string& head) {
             // Each redirect takes 0.6 s, which alone fits into the 1 s limit. Together they need
             // 1.2 s, so time runs out while /next is being answered. If each hop got a fresh
             // second, the chain would reach /last and the call would succeed.
             if (head.starts_with("GET /api/peers ")) return slow_redirect("/next");
             if (head.starts_with("GET /next ")) return slow_redirect("/last");
             return raw_response("200 OK", "[]");
         },
         "error: error sending request for url ({base}/next)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server(row.responder);
        EXPECT_EQ(text_of(run(http, server.base_url(), "t")), replace_all(row.expected, "{base}", server.base_url()));
    }
}

// The counterpart of run() for the engine itself: it returns the raw result before a command turns
// it into a peer list or an error text.
HttpResult fetch(HttpEngine& http, HttpRequest request) {
    auto promise = std::make_shared<std::promise<HttpResult>>();  // as in run()
    auto future = promise->get_future();
    http.start(std::move(request), [promise](HttpResult result) { promise->set_value(std::move(result)); });
    if (future.wait_for(20s) != std::future_status::ready) return std::unexpected(HttpFailure{.detail = "no answer"});
    return future.get();
}

// The limits at their edge, each the whole body or its first bytes.
TEST(HttpEngine, StopsABodyAtItsLimit) {
    // Success bodies are limited to 8 bytes here and other bodies to 4. The cut may fall inside a
    // chunk: of two chunks with 5 bytes each, the second contributes only "678". A body exactly at
    // its limit is not marked as over it. The 302 comes back as a result without being followed,
    // and its body falls under the error limit.
    struct Case {
        const char* name;
        std::string reply;
        std::string body;
        bool over_limit;
    } const cases[] = {
        {"success body at its limit", raw_response("200 OK", "12345678").bytes, "12345678", false},
        {"success body one byte past", raw_response("200 OK", "123456789").bytes, "12345678", true},
        {"chunked success body past",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n5\r\n67890\r\n0\r\n\r\n", "12345678",
         true},
        {"error body at its own limit", raw_response("404 Not Found", "1234").bytes, "1234", false},
        {"error body past its own limit", raw_response("404 Not Found", "12345").bytes, "1234", true},
        {"redirect body past the error limit", raw_response("302 Found", "12345", "Location: /x\r\n").bytes, "1234",
         true},
    };
    HttpEngine http;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RawServer server([&](const std::string&) { return RawServer::Reply{.bytes = row.reply}; });
        HttpResult result =
            fetch(http, {.url = server.base_url() + "/", .headers = {}, .body_limit = 8, .error_body_limit = 4});
        ASSERT_TRUE(result) << result.error().detail;
        EXPECT_EQ(result->body, row.body);
        EXPECT_EQ(result->body_over_limit, row.over_limit);
    }
}

TEST(HttpEngine, HungServersDoNotHoldUpOtherCalls) {
    SilentListener hung;
    RawServer healthy([](const std::string&) { return raw_response("200 OK", "[]"); });
    std::atomic<int> finished{0};
    // Sized once and not changed afterwards, because each completion keeps a reference to its own
    // element. It is declared outside the engine's block, like the counter, since completions
    // still run while the engine is being destroyed.
    std::vector<std::string> errors(20);
    {
        HttpEngine http;
        for (std::string& error : errors) {
            fetch_peers(http, hung.base_url(), "t", [&](CommandResult result) {
                error = result ? "unexpected success" : result.error().text();
                ++finished;
            });
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(get_server_name(hung.base_url()), "127.0.0.1");
        EXPECT_EQ(text_of(run(http, healthy.base_url(), "t")), "ok: []");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        // Shows that the healthy call was answered while all 20 others were still open, not after
        // they had failed.
        EXPECT_EQ(finished, 0);
    }
    // Stopping the engine answers every call still open, once.
    EXPECT_EQ(finished, 20);
    // These are plain strings written by completions, so they are read only once the engine is
    // gone and the last completion has run.
    for (const std::string& error : errors)
        EXPECT_EQ(error, "error sending request for url (" + hung.base_url() + "/api/peers)");
}

// Voluntary context switches of this process's threads other than the caller.
long wakeups_of_other_threads() {
    const std::string own = std::to_string(gettid());
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == own) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

TEST(HttpEngine, SleepsWhileIdleAndWakesForNewWorkAndForItsEnd) {
    // Each server lives for one call only: its own threads poll.
    const auto call = [](HttpEngine& http) {
        RawServer server([](const std::string&) { return raw_response("200 OK", "[]"); });
        return text_of(run(http, server.base_url(), "t"));
    };
    const auto started = std::chrono::steady_clock::now();
    {
        HttpEngine http;
        EXPECT_EQ(call(http), "ok: []");
        // Gives the threads time to settle after the first call, so that its last switches fall
        // before the first reading.
        std::this_thread::sleep_for(200ms);
        const long before = wakeups_of_other_threads();
        std::this_thread::sleep_for(3500ms);
        // Over 3.5 s, a loop that woke each 100 ms would add about 35 switches. One is allowed for
        // a single late wake-up.
        EXPECT_LE(wakeups_of_other_threads() - before, 1);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(call(http), "ok: []");
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    }
    // Measured after the block so that the engine's destruction counts as well. The two sleeps
    // take 3.7 s, which leaves 2.3 s for both calls and the shutdown.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
}

TEST(HttpEngine, RunsCompletionsThroughTheExecutor) {
    RawServer server([](const std::string&) { return raw_response("200 OK", "[]"); });
    std::atomic<int> jobs{0};
    HttpEngine http(HttpEngineOptions{.executor = [&](HttpJob job) {
        // Counted before the job is handed to its thread. The answer can arrive only through that
        // job, so the count is up to date by the time run() returns.
        ++jobs;
        std::thread(std::move(job)).detach();
    }});
    EXPECT_EQ(text_of(run(http, server.base_url(), "t")), "ok: []");
    EXPECT_EQ(jobs, 1);
}

// A redirect whose completion still waits on the executor when the engine is
// destroyed: the follow-up hop must be refused by a live engine, and the call
// answered once.
TEST(HttpEngine, DestructionWaitsForCompletionsOnTheExecutor) {
    RawServer server([](const std::string&) { return raw_response("302 Found", "", "Location: /again\r\n"); });
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<HttpJob> jobs;
    bool stop_worker = false;
    std::atomic<int> posted{0};
    // A single worker that takes jobs in order. It is declared after the mutex, the condition and
    // the queue, so it is joined before they are destroyed.
    std::jthread worker([&] {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return stop_worker || !jobs.empty(); });
            // Ends only when the queue is empty, even after a stop was requested, so each job that
            // was queued still runs.
            if (jobs.empty()) return;
            HttpJob job = std::move(jobs.front());
            jobs.pop_front();
            // The job must run without the lock: it may lead to another completion being posted,
            // and the executor locks the same mutex, which is not recursive.
            lock.unlock();
            std::this_thread::sleep_for(100ms);  // let the engine start shutting down first
            job();
            lock.lock();
        }
    });
    std::atomic<int> answers{0};
    std::string answer;
    {
        HttpEngineOptions options;
        options.executor = [&](HttpJob job) {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            ++posted;
            changed.notify_all();
        };
        HttpEngine http(std::move(options));
        fetch_peers(http, server.base_url(), "t", [&](CommandResult result) {
            answer = text_of(result);
            ++answers;
        });
        while (posted == 0) std::this_thread::sleep_for(5ms);
    }
    // The engine's destructor has returned by now, so the answer is final and can be read without
    // a lock. It names /again because the first hop had already succeeded; what failed is the
    // follow-up request that its completion tried to start.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, "error: error sending request for url (" + server.base_url() + "/again)");
    {
        // The flag is set under the mutex so that the worker cannot miss it between testing its
        // condition and going to sleep. Without this step the test would hang: the jthread joins
        // at the end of the scope, and its own stop request does not wake a wait that takes no
        // stop token.
        std::lock_guard lock(mutex);
        stop_worker = true;
    }
    changed.notify_all();
}

}  // namespace
}  // namespace velmora
