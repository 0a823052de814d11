/*
 * Runs an HTTP or HTTPS server on a background thread of the test process, so that clients can be
 * tested over a real socket. Handlers are added through routes(), then start() binds a port and
 * returns once the listener is running; base_url() is of use only after that. Stopping ends the
 * listener and joins its thread, which the destructor also does.
 */
#pragma once
// An in-process cpp-httplib server on loopback, plain or with a freshly made
// self-signed certificate.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace velmora::testing {

class HttpTestServer {
public:
    HttpTestServer() : m_server(std::make_unique<httplib::Server>()) {}

    /// A TLS server whose certificate no authority vouches for.
    static HttpTestServer self_signed() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Naming the subject as its own issuer makes the certificate self-signed. Signing comes
        // last because the signature covers the fields set above.
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        HttpTestServer server(std::make_unique<httplib::SSLServer>(certificate, key), "https");
        X509_free(certificate);
        EVP_PKEY_free(key);
        return server;
    }

    HttpTestServer(HttpTestServer&&) = default;
    ~HttpTestServer() { stop(); }

    httplib::Server& routes() { return *m_server; }

    /// Starts listening on 127.0.0.1 on a free port; call after adding routes.
    void start() {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        // The thread captures the server's own address rather than this, so it stays valid if the
        // object is moved.
        m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
        while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop() {
        // False before start(), after an earlier stop() and in a moved-from object, whose m_server
        // is null.
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    std::string base_url() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }

private:
    HttpTestServer(std::unique_ptr<httplib::Server> server, std::string scheme)
        : m_server(std::move(server)), m_scheme(std::move(scheme)) {}

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme = "http";
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace velmora::testing
