#include "velmora/api/http_engine.hpp"

#include <curl/curl.h>

#include "url/text.hpp"
#include "velmora/api/curl_options.hpp"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace velmora {
namespace {

constexpr int idle_wait_ms = std::numeric_limits<int>::max();

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

std::string_view trim_header_white_space(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

struct Transfer {
    EasyHandle easy;
    HeaderList headers;
    HttpCompletion done;
    std::size_t body_limit = 0;
    std::size_t error_body_limit = 0;
    HttpResponse response;
    long head_status = 0;        // status of the head being received
    bool head_complete = false;  // a final (non-1xx) head has fully arrived
    bool location_seen = false;
    char error_buffer[CURL_ERROR_SIZE] = {};
};

// Appends to `body` without ever giving it a capacity past `limit`:
// std::string's own growth may double a body of 40 MiB to 80.
void append_within(std::string& body, std::string_view bytes, std::size_t limit) {
    if (body.size() + bytes.size() > body.capacity()) {
        std::string grown;
        // From an empty string libstdc++ reserves exactly what is asked.
        grown.reserve(std::min(limit, std::max(body.size() + bytes.size(), 2 * body.capacity())));
        grown.append(body);
        body.swap(grown);
    }
    body.append(bytes);
}

// Gives a body its whole room at its first bytes when the head says how long
// it is (within `limit`): a large peer list is then neither copied as it grows
// nor faulted in once for every size it passes through.
void reserve_declared_length(CURL* easy, std::string& body, std::size_t limit) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return;
    body.reserve(std::min(limit, static_cast<std::size_t>(length)));
}

size_t on_body_cb(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view bytes(data, size * count);
    HttpResponse& response = transfer->response;
    const bool success = transfer->head_status >= 200 && transfer->head_status <= 299;
    const std::size_t limit = success ? transfer->body_limit : transfer->error_body_limit;
    if (response.body.empty()) reserve_declared_length(transfer->easy.get(), response.body, limit);
    const std::size_t room = limit - response.body.size();
    if (bytes.size() > room) {
        append_within(response.body, bytes.substr(0, room), limit);
        response.body_over_limit = true;
        return 0;  // a short count stops the transfer
    }
    append_within(response.body, bytes, limit);
    return bytes.size();
}

// Called once per header line of every head, interim 1xx heads included.
size_t on_header_cb(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        const std::size_t space = line.find(' ');
        transfer->head_status =
            space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        transfer->response.location.clear();
        transfer->location_seen = false;
    } else if (trim_header_white_space(line).empty()) {
        if (transfer->head_status >= 200) transfer->head_complete = true;
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        if (!transfer->location_seen && url::equals_ignoring_ascii_case(line.substr(0, colon), "Location")) {
            transfer->response.location = trim_header_white_space(line.substr(colon + 1));
            transfer->location_seen = true;
        }
    }
    return size * count;
}

}  // namespace

struct HttpEngine::State {
    HttpEngineOptions options;
    MultiHandle multi;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> queued;  // guarded by mutex
    bool stopping = false;                          // guarded by mutex
    int posted = 0;  // completions handed to the executor and not yet run; guarded by mutex
    std::condition_variable all_posted_ran;
    std::map<CURL*, std::unique_ptr<Transfer>> running;  // I/O thread only
    std::thread io_thread;

    void deliver(std::unique_ptr<Transfer> transfer, HttpResult result) {
        HttpCompletion done = std::move(transfer->done);
        transfer.reset();
        if (!options.executor) {
            done(std::move(result));
            return;
        }
        {
            std::lock_guard lock(mutex);
            ++posted;
        }
        // The count drops when the job is destroyed, run or not, so an
        // executor that discards jobs cannot leave the destructor waiting.
        options.executor([posted_job = std::unique_ptr<State, PostedJobEnd>(this), done = std::move(done),
                          result = std::move(result)]() mutable { done(std::move(result)); });
    }

    struct PostedJobEnd {
        void operator()(State* state) const {
            std::lock_guard lock(state->mutex);
            if (--state->posted == 0) state->all_posted_ran.notify_all();
        }
    };

    void fail(std::unique_ptr<Transfer> transfer, HttpFailure::Kind kind, std::string detail) {
        deliver(std::move(transfer), std::unexpected(HttpFailure{kind, std::move(detail)}));
    }

    bool configure(Transfer& transfer, const HttpRequest& request) {
        CURL* easy = transfer.easy.get();
        for (const std::string& header : request.headers) {
            curl_slist* extended = curl_slist_append(transfer.headers.get(), header.c_str());
            if (!extended) return false;
            transfer.headers.release();
            transfer.headers.reset(extended);
        }
        // Redirects are followed by the caller, which decides where the token
        // may go; nothing outlives the call.
        bool ok = set_one_call_options(easy, request.url.c_str());
        const auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_HTTPHEADER, transfer.headers.get());
        set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
        // Pieces of 256 KiB rather than curl's 16: a list of megabytes takes
        // a sixteenth of the reads and appends.
        set(CURLOPT_BUFFERSIZE, 256L * 1024);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
        // What is left of the limit; at least 1 ms, as 0 would mean none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            options.request_time_limit - (std::chrono::steady_clock::now() - request.started));
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::chrono::milliseconds::rep>(left.count(), 1)));
        set(CURLOPT_ERRORBUFFER, transfer.error_buffer);
        set(CURLOPT_WRITEFUNCTION, &on_body_cb);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
        set(CURLOPT_HEADERFUNCTION, &on_header_cb);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
        return ok;
    }

    void finish(CURL* easy, CURLcode code) {
        auto node = running.extract(easy);
        curl_multi_remove_handle(multi.get(), easy);
        std::unique_ptr<Transfer> transfer = std::move(node.mapped());
        if (code != CURLE_OK && !transfer->head_complete) {
            std::string detail = transfer->error_buffer[0] ? transfer->error_buffer : curl_easy_strerror(code);
            const bool refused = code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL;
            fail(std::move(transfer), refused ? HttpFailure::Kind::setup : HttpFailure::Kind::send, std::move(detail));
            return;
        }
        HttpResponse response = std::move(transfer->response);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        // The head arrived but the body did not come whole: the body counts
        // as empty, unless the transfer stopped at the body's limit.
        if (code != CURLE_OK && !response.body_over_limit) response.body.clear();
        deliver(std::move(transfer), std::move(response));
    }

    void run() {
        while (true) {
            std::vector<std::unique_ptr<Transfer>> incoming;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                incoming.swap(queued);
                stop = stopping;
            }
            for (auto& transfer : incoming) {
                CURL* easy = transfer->easy.get();
                if (stop || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
                    fail(std::move(transfer), HttpFailure::Kind::send, "the HTTP engine stopped");
                    continue;
                }
                running.emplace(easy, std::move(transfer));
            }
            if (stop) {
                while (!running.empty()) {
                    CURL* easy = running.begin()->first;
                    curl_multi_remove_handle(multi.get(), easy);
                    auto node = running.extract(running.begin());
                    fail(std::move(node.mapped()), HttpFailure::Kind::send, "the HTTP engine stopped");
                }
                return;
            }
            int still_running = 0;
            curl_multi_perform(multi.get(), &still_running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
            }
            // With nothing to do the thread sleeps until start() or the
            // destructor wakes it: an idle app must not tick once a second.
            curl_multi_poll(multi.get(), nullptr, 0, running.empty() ? idle_wait_ms : 1000, nullptr);
        }
    }
};

HttpEngine::HttpEngine(HttpEngineOptions options) : m_state(std::make_unique<State>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_state->options = std::move(options);
    m_state->multi.reset(curl_multi_init());
    m_state->io_thread = std::thread([state = m_state.get()] { state->run(); });
}

HttpEngine::~HttpEngine() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    curl_multi_wakeup(m_state->multi.get());
    m_state->io_thread.join();
    // A completion still queued on the executor may call start() again (a
    // redirect); the engine stays alive, refusing new work, until all have run.
    {
        std::unique_lock lock(m_state->mutex);
        m_state->all_posted_ran.wait(lock, [&] { return m_state->posted == 0; });
    }
    m_state.reset();
    curl_global_cleanup();
}

void HttpEngine::start(HttpRequest request, HttpCompletion done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->done = std::move(done);
    transfer->body_limit = request.body_limit;
    transfer->error_body_limit = request.error_body_limit;
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy || !m_state->configure(*transfer, request)) {
        m_state->fail(std::move(transfer), HttpFailure::Kind::setup, "the HTTP client could not be set up");
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->stopping) {
            m_state->queued.push_back(std::move(transfer));
        }
    }
    if (transfer) {
        m_state->fail(std::move(transfer), HttpFailure::Kind::send, "the HTTP engine stopped");
        return;
    }
    curl_multi_wakeup(m_state->multi.get());
}

}  // namespace velmora
