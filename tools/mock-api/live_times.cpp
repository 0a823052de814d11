/*
 * Turns a peer list's text and a set of stamps into JSON whose times follow the clock.
 * age_last_seen finds the last_seen texts in existing JSON and gives each an age, at() copies the
 * stored text with fresh times in the marked places, and change() alters one stamp between
 * servings. The stored text itself is not edited, so the offsets stay valid however often a list
 * is served or changed.
 */
#include "mock-api/live_times.hpp"

#include <simdjson.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace velmora::mock {
namespace {

using namespace std::chrono;

// Spreads the bits of a small number, such as a peer's place, over all 64.
std::uint64_t mix(std::uint64_t value) {
    // The steps of SplitMix64. Without this addition 0 would map to 0, giving the first peer the
    // smallest age.
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

}  // namespace

milliseconds last_seen_age(bool connected, std::uint64_t draw) {
    const std::uint64_t bits = mix(draw);
    if (connected) return 60s + milliseconds(bits % 180'000);
    // 2 min * 20160 = 28 days.
    const double fraction = static_cast<double>(bits >> 11) / static_cast<double>(1ull << 53);
    return milliseconds(static_cast<std::int64_t>(120'000 * std::pow(20160.0, fraction)));
}

std::string api_time(system_clock::time_point time) {
    // floor rounds towards the past even before 1970, so the time of day below cannot be negative.
    const auto instant = floor<milliseconds>(time);
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss clock{instant - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

AgedPeerList::AgedPeerList(std::string json, std::vector<Stamp> stamps)
    : m_json(std::move(json)), m_stamps(std::move(stamps)) {}

std::string AgedPeerList::at(system_clock::time_point now) const {
    // At 10:05:42 an age of 90 s gives 10:03:30, as ages are taken from 10:05:00.
    const auto served = floor<minutes>(now);
    std::string out;
    out.reserve(m_json.size() + m_stamps.size() * 24);
    std::size_t from = 0;
    for (const Stamp& stamp : m_stamps) {
        // A length of 0 means the state has no known place, so its text is copied as it stands.
        if (stamp.connected_length != 0) {
            out.append(m_json, from, stamp.connected_offset - from);
            out += stamp.connected ? "true" : "false";
            from = stamp.connected_offset + stamp.connected_length;
        }
        out.append(m_json, from, stamp.offset - from);
        out += api_time(served - stamp.age);
        from = stamp.offset + stamp.length;
    }
    out.append(m_json, from);
    return out;
}

void AgedPeerList::change(std::size_t index, bool connected, milliseconds age) {
    Stamp& stamp = m_stamps.at(index);
    if (stamp.connected_length != 0) stamp.connected = connected;
    stamp.age = age;
}

AgedPeerList age_last_seen(std::string json) {
    std::vector<AgedPeerList::Stamp> stamps;
    try {
        const simdjson::padded_string padded(json);
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document = parser.iterate(padded);
        std::uint64_t place = 0;
        for (auto element : document.get_array()) {
            simdjson::ondemand::object peer = element.get_object();
            // Held until the whole object is read, because connected may come after last_seen and
            // decides the range of the age.
            std::optional<std::pair<std::size_t, std::size_t>> text;  // offset and length
            bool connected = false;
            for (auto field : peer) {
                const std::string_view key = field.unescaped_key();
                simdjson::ondemand::value value = field.value();
                const simdjson::ondemand::json_type type = value.type();
                if (key == "connected") {
                    connected = value.get_bool();
                } else if (key == "last_seen" && type == simdjson::ondemand::json_type::string) {
                    // The token runs from its opening quote up to the next token.
                    const std::string_view token = value.raw_json_token();
                    const std::size_t start = static_cast<std::size_t>(token.data() - padded.data()) + 1;
                    // Searching back from the token's last character skips any white space after
                    // the closing quote.
                    const std::size_t closing = json.rfind('"', start - 1 + token.size() - 1);
                    text.emplace(start, closing - start);
                }
            }
            if (text) stamps.push_back({text->first, text->second, last_seen_age(connected, place)});
            ++place;
        }
    } catch (const simdjson::simdjson_error&) {
        // Parsing is lazy, so an error can surface after some peers were stamped; those stamps are
        // dropped. json is still whole here, as the parser worked on a padded copy.
        return AgedPeerList(std::move(json), {});
    }
    return AgedPeerList(std::move(json), std::move(stamps));
}

}  // namespace velmora::mock
