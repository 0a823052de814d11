#include "velmora/peer_list/peer_list_reader.hpp"

#include <cstdint>
#include <memory>

#include <simdjson.h>

#include "velmora/peer_list/detail/peer_fields.hpp"
#include "velmora/peer_list/detail/peer_list_buffers.hpp"
#include "velmora/peer_list/peer_list_exact_reader.hpp"

namespace velmora {
namespace {

namespace dom = simdjson::dom;
using detail::GroupKey;
using detail::PeerKey;

// The fast reader works on simdjson's DOM: its parser picks the best SIMD
// kernel at run time (the On Demand front end is fixed to the compile-time
// target, the scalar one without -march flags) and validates every value,
// skipped ones included. Each function answers false as soon as anything is
// not plainly right; the exact reader then reads the text again and either
// finds the problem, with its position, or (where simdjson is stricter than
// JSON, as with numbers beyond 64 bits) reads the list itself.

class FastReader {
public:
    explicit FastReader(std::string_view json) : m_json(json) {}

    // True when the whole list was read into `reading`.
    bool read(PeerListReading& reading) {
        detail::ParserLoan loan;
        std::unique_ptr<dom::document> document = detail::take_document();
        dom::array array;
        if (loan.parser().parse_into_document(*document, m_json.data(), m_json.size()).get(array)) return false;
        // Past the limit the exact reader finds the entry that passes it.
        if (!count_entries(array.size())) return false;
        std::vector<ApiPeer> peers = detail::take_record_storage();
        peers.reserve(array.size());
        for (dom::element element : array) {
            if (!read_peer(element, peers.emplace_back())) return false;
        }
        // Read whole: the buffers may serve the next list. The records come
        // back once converted, the document with the list's texts.
        loan.give_back();
        reading.peers = std::move(peers);
        // The records view their texts where the document holds them.
        reading.texts = TextArena(std::move(document));
        return true;
    }

private:
    static bool read_text(dom::element value, std::string_view& out) {
        if (value.type() != dom::element_type::STRING) return false;
        out = value.get_string().value_unsafe();
        return true;
    }

    static bool read_optional_text(dom::element value, std::optional<std::string_view>& out) {
        switch (value.type()) {
        case dom::element_type::STRING: out = value.get_string().value_unsafe(); return true;
        case dom::element_type::NULL_VALUE: out.reset(); return true;
        default: return false;
        }
    }

    bool read_peers_count(dom::element value, std::optional<std::uint32_t>& out) {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        std::uint64_t count = 0;
        switch (value.type()) {
        case dom::element_type::INT64: {
            const std::int64_t signed_count = value.get_int64().value_unsafe();
            if (signed_count < 0) return false;
            count = static_cast<std::uint64_t>(signed_count);
            break;
        }
        case dom::element_type::UINT64: count = value.get_uint64().value_unsafe(); break;
        default: return false;  // fractions and exponents are not counts
        }
        if (count > 0xFFFFFFFFu) return false;
        // simdjson reads "-0" as the integer 0, which a count may not be written as.
        if (count == 0 && may_hold_negative_zero()) return false;
        out = static_cast<std::uint32_t>(count);
        return true;
    }

    // True when some "-0" in the text follows a ':' (white space between
    // allowed). Computed once, and only when a zero count turns up.
    bool may_hold_negative_zero() {
        if (!m_negative_zero) {
            m_negative_zero = false;
            for (std::size_t at = m_json.find("-0"); at != std::string_view::npos; at = m_json.find("-0", at + 1)) {
                std::size_t before = at;
                while (before > 0 && (m_json[before - 1] == ' ' || m_json[before - 1] == '\n' ||
                                      m_json[before - 1] == '\t' || m_json[before - 1] == '\r')) {
                    --before;
                }
                if (before > 0 && m_json[before - 1] == ':') {
                    m_negative_zero = true;
                    break;
                }
            }
        }
        return *m_negative_zero;
    }

    bool read_group(dom::element element, PeerGroup& group) {
        dom::object object;
        if (element.get_object().get(object)) return false;
        std::uint32_t seen = 0;
        for (dom::key_value_pair member : object) {
            const GroupKey which = detail::group_key(member.key);
            if (which != GroupKey::unknown) {
                if (seen & detail::key_bit(which)) return false;
                seen |= detail::key_bit(which);
            }
            bool ok = true;
            switch (which) {
            case GroupKey::id: ok = read_text(member.value, group.id); break;
            case GroupKey::name: ok = read_text(member.value, group.name); break;
            case GroupKey::peers_count: ok = read_peers_count(member.value, group.peers_count); break;
            case GroupKey::unknown: break;
            }
            if (!ok) return false;
        }
        return true;
    }

    bool read_groups(dom::element value, std::vector<PeerGroup>& groups) {
        dom::array array;
        if (value.get_array().get(array) || !count_entries(array.size())) return false;
        groups.reserve(array.size());
        for (dom::element element : array) {
            if (!read_group(element, groups.emplace_back())) return false;
        }
        return true;
    }

    bool read_peer(dom::element element, ApiPeer& peer) {
        dom::object object;
        if (element.get_object().get(object)) return false;
        std::uint32_t seen = 0;
        for (dom::key_value_pair member : object) {
            const PeerKey which = detail::peer_key(member.key);
            if (which != PeerKey::unknown) {
                if (seen & detail::key_bit(which)) return false;
                seen |= detail::key_bit(which);
            }
            const dom::element value = member.value;
            bool ok = true;
            switch (which) {
            case PeerKey::id: ok = read_text(value, peer.id); break;
            case PeerKey::name: ok = read_text(value, peer.name); break;
            case PeerKey::hostname: ok = read_optional_text(value, peer.hostname); break;
            case PeerKey::ip: ok = read_optional_text(value, peer.ip); break;
            case PeerKey::ipv6: ok = read_optional_text(value, peer.ipv6); break;
            case PeerKey::connected: ok = !value.get_bool().get(peer.connected); break;
            case PeerKey::last_seen: ok = read_optional_text(value, peer.last_seen); break;
            case PeerKey::os: ok = read_optional_text(value, peer.os); break;
            case PeerKey::dns_label: ok = read_optional_text(value, peer.dns_label); break;
            case PeerKey::groups: ok = read_groups(value, peer.groups); break;
            case PeerKey::version: ok = read_optional_text(value, peer.version); break;
            case PeerKey::city_name: ok = read_optional_text(value, peer.city_name); break;
            case PeerKey::country_code: ok = read_optional_text(value, peer.country_code); break;
            case PeerKey::unknown: break;  // already validated by the parser
            }
            if (!ok) return false;
        }
        return true;
    }

    // Adds the peers or groups of one array; false past max_list_entries.
    // (simdjson's count stops at 2^24 - 1, well past the limit.)
    bool count_entries(std::size_t count) {
        m_entries += count;
        return m_entries <= max_list_entries;
    }

    std::string_view m_json;
    std::optional<bool> m_negative_zero;
    std::size_t m_entries = 0;
};

}  // namespace

PeerListReading read_peer_list(std::string_view json) {
    PeerListReading reading;
    if (FastReader(json).read(reading)) return reading;
    return detail::read_peer_list_exactly(json);
}

}  // namespace velmora
