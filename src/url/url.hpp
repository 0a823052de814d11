#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url {

namespace detail {
class UrlParser;
}

// A URL record as the WHATWG URL Standard defines it. Only parse() makes one; it is a plain
// value (copyable, immutable, safe to share between threads).
class Url {
public:
    // The URL API's accessors, exactly as the standard's URL class gives them.
    std::string href() const;
    std::string protocol() const;
    std::string username() const;
    std::string password() const;
    std::string host() const;
    std::string hostname() const;
    std::string port() const;
    std::string pathname() const;
    std::string search() const;
    std::string hash() const;

    // Record access.
    const std::string& scheme() const; // without ':'
    bool has_host() const;             // host is not null (may be the empty host)
    bool is_special() const;
    std::optional<std::uint16_t> port_number() const;    // the record's port (null when default/absent)
    std::optional<std::uint16_t> effective_port() const; // port, else the scheme's default port

private:
    friend class detail::UrlParser;

    Url() = default;

    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<std::string> m_host; // serialized; "" is the empty host
    std::optional<std::uint16_t> m_port;
    bool m_has_opaque_path = false;
    // The path serialized: the opaque path, or each segment preceded by "/". Segments never
    // contain "/", so m_path_segments is all it takes to see the list.
    std::string m_path;
    std::size_t m_path_segments = 0;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// Parses input (UTF-8; ill-formed sequences count as U+FFFD) against base, if given, with
// the basic URL parser. Returns nullopt where the standard returns failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme ("http" → 80); nullopt for "file" and other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

} // namespace url
