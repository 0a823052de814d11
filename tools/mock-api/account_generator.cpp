/*
 * Builds a JSON peer list straight into one string, without a JSON library, and notes where each
 * peer's connected and last_seen values lie. Those notes become the stamps of an AgedPeerList,
 * which writes the real times when the list is served. Names, addresses and ids follow from a
 * peer's or group's number, while states, places, systems and versions come from one seeded random
 * sequence. The fields share that sequence, so adding, removing or reordering a draw changes the
 * values drawn after it.
 */
#include "mock-api/account_generator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::mock {
namespace {

class Random {
public:
    // Xorshift maps a zero state to zero for good, so the + 1 lets seed 0 start from 1.
    explicit Random(unsigned seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

private:
    std::uint64_t m_state;
};

// Entries of these tables are pasted into the JSON unescaped, so they must hold no quote or
// backslash.
constexpr std::array<std::string_view, 8> kinds = {"laptop", "desktop", "server", "build",
                                                   "nas",    "phone",   "router", "db"};
constexpr std::array<std::string_view, 6> systems = {"Linux 6.1.0-18-amd64", "Ubuntu 22.04.4 LTS",
                                                     "Debian GNU/Linux 12",  "macOS 14.4.1",
                                                     "Windows 11 Pro 23H2",  "Android 14"};
constexpr std::array<std::string_view, 4> versions = {"0.27.9", "0.28.3", "0.28.4", "0.29.0"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> places = {
    std::pair{"Berlin", "DE"}, {"Lisbon", "PT"},  {"Toronto", "CA"},
    {"Osaka", "JP"},           {"Nairobi", "KE"}, {"Porto Alegre", "BR"}};

std::string id_for(char prefix, std::size_t number) {
    std::string id(1, prefix);
    id += "k";
    std::string digits = std::to_string(number * 7919 + 104729);
    // Padding to 14 digits gives ids one length: id_for('c', 0) is ck00000000104729q0g. The min
    // keeps the unsigned subtraction from wrapping if the number has more digits.
    id += std::string(14 - std::min<std::size_t>(14, digits.size()), '0') + digits;
    id += "q0g";
    return id;
}

std::string group_name(std::size_t number) {
    static constexpr std::array<std::string_view, 8> teams = {"Platform", "Data", "Support", "Office",
                                                              "CI",       "Edge", "Finance", "Lab"};
    // Group 9 is "Data 2": 9 % 8 picks Data and 9 / 8 + 1 gives 2, so each round of the table gets
    // its own number.
    return std::string(teams[number % teams.size()]) + " " + std::to_string(number / teams.size() + 1);
}

}  // namespace

std::string generate_account_json(const AccountShape& shape) {
    return generate_account(shape).at(std::chrono::system_clock::now());
}

AgedPeerList generate_account(const AccountShape& shape) {
    Random random(shape.seed);
    std::vector<AgedPeerList::Stamp> stamps;
    stamps.reserve(shape.peers);
    // The cap keeps a peer's groups distinct. With no groups it is 0, so the loop that takes a
    // remainder by shape.groups is not entered.
    const std::size_t per_peer = std::min(shape.groups_per_peer, shape.groups);
    std::string out;
    out.reserve(shape.peers * (560 + per_peer * 70));
    out += '[';
    for (std::size_t i = 0; i < shape.peers; ++i) {
        if (i != 0) out += ',';
        const std::string host = std::string(kinds[i % kinds.size()]) + "-" + std::to_string(i + 1);
        const bool connected = random.below(4) != 0;
        const bool has_ip = random.below(20) != 0;
        const auto& place = random.pick(places);
        out += "{\"id\":\"" + id_for('c', i) + "\",\"name\":\"" + host + "\",\"hostname\":\"" + host + "\"";
        if (has_ip) {
            // Peer 70000 gets 100.65.17.112. The second part stays within 64 to 127, so addresses
            // repeat after 4194304 peers.
            out += ",\"ip\":\"100." + std::to_string(64 + i / 65536 % 64) + "." + std::to_string(i / 256 % 256) + "." +
                   std::to_string(i % 256) + "\"";
        } else {
            out += ",\"ip\":null";
        }
        out += ",\"ipv6\":null,\"connected\":";
        const std::size_t connected_offset = out.size();
        out += connected ? "true" : "false";
        const std::size_t connected_length = out.size() - connected_offset;
        // Three draws, as many as fixed times once took, so that every later field stays as it was.
        std::uint64_t age_draw = 0;
        for (int draw = 0; draw < 3; ++draw) age_draw = age_draw * 31 + random.next();
        out += ",\"last_seen\":\"";
        const std::string placeholder = api_time({});
        // Must come before the placeholder is appended, since out.size() is then the offset of its
        // first character, just inside the quote.
        stamps.push_back({out.size(), placeholder.size(), last_seen_age(connected, age_draw), connected_offset,
                          connected_length, connected});
        out += placeholder + "\"";
        out += ",\"os\":\"" + std::string(random.pick(systems)) + "\"";
        out += ",\"dns_label\":\"" + host + ".mesh.example\"";
        out += ",\"groups\":[";
        const std::size_t first = shape.groups == 0 ? 0 : random.below(shape.groups);
        for (std::size_t g = 0; g < per_peer; ++g) {
            // Wraps past the last group: starting at 8 of 10, three groups are 8, 9 and 0.
            const std::size_t number = (first + g) % shape.groups;
            if (g != 0) out += ',';
            // The count is an average, 100 * 2 / 10 = 20 for the default shape, not a tally of the
            // peers placed in this group.
            out += "{\"id\":\"" + id_for('g', number) + "\",\"name\":\"" + group_name(number) + "\",\"peers_count\":" +
                   std::to_string(shape.peers * per_peer / std::max<std::size_t>(1, shape.groups)) + "}";
        }
        out += "],\"version\":\"" + std::string(random.pick(versions)) + "\"";
        out += ",\"city_name\":\"" + std::string(place.first) + "\",\"country_code\":\"" + std::string(place.second) +
               "\"";
        // Fields the client does not read, as a real server sends them.
        out +=
            ",\"ssh_enabled\":false,\"login_expired\":false,\"approval_required\":false,\"accessible_peers_count\":" +
            std::to_string(random.below(500)) + ",\"kernel_version\":\"6.1.0\"}";
    }
    out += ']';
    return AgedPeerList(std::move(out), std::move(stamps));
}

}  // namespace velmora::mock
