#pragma once
// A loopback TCP server for the cases a real HTTP server will not produce:
// exact request bytes, arbitrary response bytes, connections closed before
// the head, servers that stop answering, and endless or trickling answers.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::testing {

class RawServer {
public:
    struct Reply {
        std::string bytes;       // sent as they are
        bool keep_open = false;  // at the end, wait, silent, until the server stops
        // After `bytes`: `stream` over and over, `stream_bytes` in all, as
        // long as the client reads and the server runs; with a `pause` after
        // each, a trickle. Then `tail`.
        std::string stream = {};
        std::size_t stream_bytes = 0;
        std::chrono::milliseconds pause{0};
        std::string tail = {};
    };
    using Responder = std::function<Reply(const std::string& request_head)>;

    explicit RawServer(Responder responder) : m_responder(std::move(responder)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { accept_loop(); });
    }

    ~RawServer() {
        m_stopping = true;
        m_acceptor.join();
        for (std::thread& connection : m_connections) connection.join();
        ::close(m_listener);
    }

    std::uint16_t port() const { return m_port; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    /// Bytes sent on all connections so far.
    std::size_t sent_bytes() const { return m_sent; }

private:
    // False once the client has gone.
    bool send_all(int connection, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t wrote = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (wrote <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
            m_sent += static_cast<std::size_t>(wrote);
        }
        return true;
    }

    bool wait_readable(int fd) const {
        while (!m_stopping) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) > 0) return true;
        }
        return false;
    }

    void accept_loop() {
        while (wait_readable(m_listener)) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection >= 0) m_connections.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && wait_readable(connection)) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head);
        }
        const Reply reply = m_responder(head);
        bool open = send_all(connection, reply.bytes);
        for (std::size_t streamed = 0; open && !m_stopping && !reply.stream.empty() && streamed < reply.stream_bytes;) {
            const std::string_view part = std::string_view(reply.stream).substr(0, reply.stream_bytes - streamed);
            open = send_all(connection, part);
            streamed += part.size();
            std::this_thread::sleep_for(reply.pause);
        }
        if (open) send_all(connection, reply.tail);
        if (reply.keep_open) {
            while (!m_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(connection);
    }

    Responder m_responder;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_sent{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;  // acceptor thread only, until joined
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

/// A response with the given status line and body, closed after sending.
inline RawServer::Reply raw_response(std::string status_line, std::string body, std::string extra_headers = "") {
    return {"HTTP/1.1 " + status_line + "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body,
            false};
}

/// A socket that listens but never accepts: connections complete in the
/// kernel's backlog and then hear nothing.
class SilentListener {
public:
    SilentListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 128);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    std::uint16_t port() const { return m_port; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

}  // namespace velmora::testing
