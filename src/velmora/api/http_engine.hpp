#pragma once
// Runs HTTP transfers on one I/O thread with curl's multi interface, so that a
// server that never answers ties up a socket, not a worker thread.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

/// The most of a body the engine buffers: a server cannot make it hold more,
/// whatever it sends.
inline constexpr std::size_t max_body_bytes = std::size_t{64} << 20;

/// The longest a request may take, redirects included, from its start to its
/// body's last byte.
inline constexpr std::chrono::seconds max_request_duration{120};

/// One GET. The URL must be an absolute http or https URL; `headers` are
/// complete "Name: value" lines.
struct HttpRequest {
    std::string url;
    std::vector<std::string> headers;
    /// Where the time limit counts from: a redirect's hop passes on its
    /// first request's start, so that the limit spans the whole chain.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    /// The transfer stops once a body goes past this many bytes
    /// (HttpResponse::body_over_limit).
    std::size_t body_limit = max_body_bytes;
    /// The same for the body of an answer outside 2xx, which may be wanted
    /// only in part.
    std::size_t error_body_limit = max_body_bytes;
};

/// A response whose head arrived. `body` holds the raw bytes, or nothing when
/// reading the body failed.
struct HttpResponse {
    long status = 0;
    std::string location;  // the Location field, empty when absent
    std::string body;
    /// The body went on past its limit: `body` holds as much of it as the
    /// limit allows, and the rest was never read.
    bool body_over_limit = false;
};

/// No response head. `detail` is curl's description, for diagnostics.
struct HttpFailure {
    enum class Kind {
        setup,  // the transfer could not be set up, or curl refused the URL
        send,   // name resolution, connection, TLS, a time-out, or closed early
    };
    Kind kind = Kind::send;
    std::string detail;
};

using HttpResult = std::expected<HttpResponse, HttpFailure>;
using HttpCompletion = std::move_only_function<void(HttpResult)>;
using HttpJob = std::move_only_function<void()>;

struct HttpEngineOptions {
    /// Longest wait for the connection, TLS handshake included.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    /// A transfer fails when no byte arrives for this long (whole seconds).
    std::chrono::seconds stall_timeout{30};
    /// A transfer fails once this long has passed since its request started,
    /// however steadily bytes arrive: no head by then is a send failure, a
    /// body still coming is a body that did not come whole.
    std::chrono::milliseconds request_time_limit{max_request_duration};
    /// Runs each completion, e.g. on a worker pool, so that big bodies are
    /// judged off the I/O thread. Empty: completions run on the I/O thread.
    /// Called from any thread; must outlive the engine, and the engine must
    /// not be destroyed from one of its jobs.
    std::move_only_function<void(HttpJob)> executor;
};

class HttpEngine {
public:
    explicit HttpEngine(HttpEngineOptions options = {});
    /// Finishes every transfer still open with an HttpFailure, stops the I/O
    /// thread and waits for completions still queued on the executor.
    ~HttpEngine();

    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    /// Starts `request` on its own fresh connection; `done` is called exactly
    /// once, on the I/O thread or through the executor. Never blocks.
    void start(HttpRequest request, HttpCompletion done);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace velmora
