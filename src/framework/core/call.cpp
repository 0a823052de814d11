/*
 * Turns a page's message into a checked name and arguments, reporting a bad shape as an error
 * text.
 */
#include "framework/core/call.hpp"

namespace framework {

std::expected<PageCall, std::string> parse_page_call(std::string_view message_json) {
    // Text that does not parse, empty text included, gives a discarded value, which is no object
    // and so fails the first check in page_call_of.
    return page_call_of(nlohmann::json::parse(message_json, nullptr, /*allow_exceptions=*/false));
}

std::expected<PageCall, std::string> page_call_of(nlohmann::json message) {
    if (!message.is_object()) return std::unexpected("malformed call: expected an object");
    auto name = message.find("command");
    if (name == message.end() || !name->is_string()) return std::unexpected("malformed call: missing command name");
    auto args = message.find("args");
    if (args == message.end() || args->is_null()) return PageCall{name->get<std::string>(), nlohmann::json::object()};
    if (!args->is_object()) return std::unexpected("malformed call: the arguments must be an object");
    return PageCall{name->get<std::string>(), std::move(*args)};
}

std::optional<FacilityOperation> facility_operation(std::string_view name) {
    // The first colon splits, so "a:b:c" gives "a" and "b:c"; both views point into the caller's
    // text, which must outlive them.
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return FacilityOperation{name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace framework
