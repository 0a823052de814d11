// url-parse: reads JSON lines {"input": ..., "base": ...} ("base" optional or null) on
// standard input and writes one JSON line per input: the ten URL accessors, or
// {"failure": true} when the input (or the base) does not parse. A line that is not such
// an object gets {"error": "..."}, and the exit status is then 1.
#include "url/url.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

nlohmann::json describe(const url::Url& url) {
    return {
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},
    };
}

nlohmann::json handle_line(const std::string& line) {
    const auto request = nlohmann::json::parse(line);
    if (!request.is_object() || !request.contains("input") || !request["input"].is_string()) {
        return {{"error", "expected an object with a string \"input\""}};
    }
    std::optional<url::Url> base;
    if (request.contains("base") && !request["base"].is_null()) {
        if (!request["base"].is_string()) {
            return {{"error", "\"base\" must be a string or null"}};
        }
        base = url::parse(request["base"].get<std::string>());
        if (!base) {
            return {{"failure", true}};
        }
    }
    const auto parsed = url::parse(request["input"].get<std::string>(), base ? &*base : nullptr);
    if (!parsed) {
        return {{"failure", true}};
    }
    return describe(*parsed);
}

}  // namespace

int main() {
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        nlohmann::json answer;
        try {
            answer = handle_line(line);
        } catch (const nlohmann::json::exception& error) {
            answer = {{"error", error.what()}};
        }
        if (answer.contains("error")) {
            status = 1;
        }
        // Replace rather than throw on bytes that are not UTF-8; outputs are ASCII anyway.
        std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    return status;
}
