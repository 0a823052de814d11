/*
 * Hands parsing to the state machine and turns the finished record back into text. The accessors
 * read pieces that are stored already serialized, so they add delimiters but escape nothing. An
 * absent query or fragment differs from an empty one in href, which keeps a bare "?" or "#", while
 * search and hash return an empty string for both.
 */
#include "url.hpp"

#include "parser.hpp"
#include "scheme.hpp"

namespace url {

std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    // "file" ends here too: it is special but has no default port.
    return std::nullopt;
}

std::optional<Url> parse(std::string_view input, const Url* base)
{
    return detail::UrlParser::parse(input, base);
}

// The URL serializer.
std::string Url::href() const
{
    std::string output = m_scheme + ":";
    if (m_host) {
        output += "//";
        // Either part alone brings the "@": a password "p" without a username gives ":p@", a
        // username "u" without a password gives "u@".
        if (!m_username.empty() || !m_password.empty()) {
            output += m_username;
            if (!m_password.empty()) {
                output += ':';
                output += m_password;
            }
            output += '@';
        }
        output += *m_host;
        if (m_port) {
            output += ':';
            output += std::to_string(*m_port);
        }
    }
    // If url's host is null, url does not have an opaque path, url's path's size is greater
    // than 1, and url's path[0] is the empty string, then append "/." to output. Without it
    // the serialization would read back with path[1] as the host.
    if (!m_host && !m_has_opaque_path && m_path_segments > 1 && m_path.starts_with("//")) {
        output += "/.";
    }
    output += m_path;
    if (m_query) {
        output += '?';
        output += *m_query;
    }
    if (m_fragment) {
        output += '#';
        output += *m_fragment;
    }
    return output;
}

std::string Url::protocol() const
{
    return m_scheme + ":";
}

std::string Url::username() const
{
    return m_username;
}

std::string Url::password() const
{
    return m_password;
}

std::string Url::host() const
{
    if (!m_host) {
        return {};
    }
    // A null port leaves no trailing colon, so a default port does not show.
    if (!m_port) {
        return *m_host;
    }
    return *m_host + ":" + std::to_string(*m_port);
}

std::string Url::hostname() const
{
    return m_host.value_or(std::string{});
}

std::string Url::port() const
{
    return m_port ? std::to_string(*m_port) : std::string{};
}

// The URL path serializer.
std::string Url::pathname() const
{
    return m_path;
}

std::string Url::search() const
{
    if (!m_query || m_query->empty()) {
        return {};
    }
    return "?" + *m_query;
}

std::string Url::hash() const
{
    if (!m_fragment || m_fragment->empty()) {
        return {};
    }
    return "#" + *m_fragment;
}

const std::string& Url::scheme() const
{
    return m_scheme;
}

bool Url::has_host() const
{
    return m_host.has_value();
}

bool Url::is_special() const
{
    return detail::is_special_scheme(m_scheme);
}

std::optional<std::uint16_t> Url::port_number() const
{
    return m_port;
}

std::optional<std::uint16_t> Url::effective_port() const
{
    // An "https" record without a port answers 443 here, while port_number answers null.
    return m_port ? m_port : default_port(m_scheme);
}

} // namespace url
