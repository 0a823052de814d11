/*
 * Runs a table of API addresses through get_server_name and compares the text that comes back. The
 * rows share no state, so another spelling of an address needs a new row and nothing else.
 */
#include <gtest/gtest.h>

#include "velmora/api/server_name.hpp"

namespace velmora {
namespace {

TEST(GetServerName, DerivesTheNameFromTheUrlAlone) {
    struct Case {
        const char* name;
        const char* api_url;
        const char* expected;
    } const cases[] = {
        {"hosted service", "https://api.velmora.io", "Velmora Cloud"},
        {"hosted service without scheme", "api.velmora.io", "Velmora Cloud"},
        {"hosted service in upper case with slash", "HTTPS://API.Velmora.IO/", "Velmora Cloud"},
        {"hosted service with trailing dot", "https://api.velmora.io.", "Velmora Cloud"},
        {"hosted service with port and path", " https://api.velmora.io:443/x ", "Velmora Cloud"},
        {"own server", "https://velmora.example.com/", "velmora.example.com"},
        {"own server with port, no scheme", "Velmora.Example.com:33073", "velmora.example.com"},
        {"user information is not the host", "https://user:pw@host.example:8443", "host.example"},
        {"IPv6 address", "http://[::1]:8080", "[::1]"},
        {"IPv4 address", "http://100.64.0.1", "100.64.0.1"},
        {"international host in ASCII form", "https://b\u00fccher.example", "xn--bcher-kva.example"},
        {"scheme alone", "https://", "Velmora"},
        {"plain scheme alone, upper case", " HTTP:/// ", "Velmora"},
        {"a host named like a scheme, with a port", "https:8080", "https"},
        {"empty", "", "Velmora"},
        {"white space only", " \u3000 ", "Velmora"},
        {"host with a space", "https://my host/api", "my host"},
        {"host with a space and a port", "http://my host:80", "my host"},
        {"bare name", "localhost", "localhost"},
        {"only dots: the text itself", "https://...", "..."},
        {"scheme without host", "mailto:someone", "mailto"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(get_server_name(row.api_url), row.expected);
    }
}

}  // namespace
}  // namespace velmora
