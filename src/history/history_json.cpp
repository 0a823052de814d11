/*
 * Turns the answers of the history queries into JSON text, one object for a peer's history and one
 * for a page of events. Both functions build a json value and hand it to dump, which writes it
 * without line breaks or indentation. A value the answer does not have is written as null, not
 * left out, so the keys are the same for each answer.
 */
#include <nlohmann/json.hpp>

#include "history/history.hpp"

namespace history {
namespace {

using nlohmann::json;

std::string_view stretch_name(StretchState state) {
    switch (state) {
    case StretchState::connected: return "connected";
    case StretchState::offline: return "offline";
    case StretchState::unobserved: break;
    }
    return "unobserved";
}

json event_json(const Event& event) {
    // A list made up of pairs that each begin with a string becomes a JSON object, not an array.
    return json{{"kind", kind_name(event.kind)}, {"id", event.id}, {"name", event.name}, {"at", event.at}};
}

json time_or_null(const std::optional<std::int64_t>& time) {
    return time ? json(*time) : json(nullptr);
}

// The server's texts are in the answers: bytes that are no UTF-8 become U+FFFD.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string peer_history_json(const PeerHistory& history) {
    // Set to an array from the start: a default json value is null, and a peer without stretches
    // would get that instead of [].
    json stretches = json::array();
    for (const auto& stretch : history.stretches)
        stretches.push_back(json{{"from", stretch.from}, {"to", stretch.to}, {"state", stretch_name(stretch.state)}});
    return dump(json{
        {"state", history.state ? json(stretch_name(*history.state)) : json(nullptr)},
        {"since", time_or_null(history.since)},
        {"sinceBefore", history.since_before},
        {"stretches", std::move(stretches)},
        {"connectedShare", history.connected_share ? json(*history.connected_share) : json(nullptr)},
        {"disconnects", history.disconnects},
        {"historySince", time_or_null(history.history_since)},
    });
}

std::string event_page_json(const EventPage& page) {
    json events = json::array();
    for (const auto& event : page.events) events.push_back(event_json(event));
    return dump(json{{"events", std::move(events)},
                     {"historySince", time_or_null(page.history_since)},
                     {"eventsSince", time_or_null(page.events_since)}});
}

}  // namespace history
