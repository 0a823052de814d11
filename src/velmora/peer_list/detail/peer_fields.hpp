#pragma once
// The JSON keys of the peer records, shared by the two peer list readers.

#include <cstdint>
#include <string_view>

namespace velmora::detail {

enum class PeerKey : std::uint8_t {
    id,
    name,
    hostname,
    ip,
    ipv6,
    connected,
    last_seen,
    os,
    dns_label,
    groups,
    version,
    city_name,
    country_code,
    unknown
};

enum class GroupKey : std::uint8_t { id, name, peers_count, unknown };

inline PeerKey peer_key(std::string_view key) {
    switch (key.size()) {
    case 2:
        if (key == "id") return PeerKey::id;
        if (key == "ip") return PeerKey::ip;
        if (key == "os") return PeerKey::os;
        break;
    case 4:
        if (key == "name") return PeerKey::name;
        if (key == "ipv6") return PeerKey::ipv6;
        break;
    case 6:
        if (key == "groups") return PeerKey::groups;
        break;
    case 7:
        if (key == "version") return PeerKey::version;
        break;
    case 8:
        if (key == "hostname") return PeerKey::hostname;
        break;
    case 9:
        if (key == "connected") return PeerKey::connected;
        if (key == "last_seen") return PeerKey::last_seen;
        if (key == "dns_label") return PeerKey::dns_label;
        if (key == "city_name") return PeerKey::city_name;
        break;
    case 12:
        if (key == "country_code") return PeerKey::country_code;
        break;
    default: break;
    }
    return PeerKey::unknown;
}

inline GroupKey group_key(std::string_view key) {
    if (key == "id") return GroupKey::id;
    if (key == "name") return GroupKey::name;
    if (key == "peers_count") return GroupKey::peers_count;
    return GroupKey::unknown;
}

/// One bit per known key, to find keys that occur twice in one object.
template <typename Key>
constexpr std::uint32_t key_bit(Key key) {
    return std::uint32_t{1} << static_cast<unsigned>(key);
}

/// Parses the digits of a JSON integer token (no sign, fraction or exponent)
/// as a peers_count; false when the value exceeds 4294967295.
inline bool parse_peers_count(std::string_view digits, std::uint32_t& value) {
    if (digits.empty() || digits.size() > 10) return false;
    if (digits.size() > 1 && digits[0] == '0') return false;
    std::uint64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace velmora::detail
