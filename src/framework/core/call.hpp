#pragma once
// The shape of a page call as it crosses the bridge: {"command": NAME, "args": {...}}.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace framework {

struct PageCall {
    std::string name;
    nlohmann::json args;  // a JSON object; {} when the page sent none
};

/// Reads a call from the JSON text of the page's message.
std::expected<PageCall, std::string> parse_page_call(std::string_view message_json);

/// Reads a call from the page's message as JSON.
std::expected<PageCall, std::string> page_call_of(nlohmann::json message);

struct FacilityOperation {
    std::string_view facility;
    std::string_view operation;
};

/// "store:get" names operation "get" of facility "store"; a command name has no prefix.
std::optional<FacilityOperation> facility_operation(std::string_view name);

}  // namespace framework
