/*
 * Reads a JSON peer list with one cursor that only moves forward, building records and storing
 * their texts in an arena as it goes. The structure functions walk arrays and objects and call
 * back into the record readers, which use the token readers for the values; members with unknown
 * keys are validated and dropped. A reader starts with the cursor on its first byte and on success
 * leaves it just past its last. The first problem writes a message with its position, and false
 * then travels up through the callers until the partial list is discarded.
 */
#include "velmora/peer_list/peer_list_exact_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "velmora/peer_list/detail/json_string.hpp"
#include "velmora/peer_list/detail/peer_fields.hpp"
#include "utf8/utf8.hpp"
#include "velmora/text/unicode_text.hpp"

namespace velmora::detail {
namespace {

// Takes any char value, whereas std::isdigit is undefined for the negative ones that bytes above
// 0x7F become where char is signed.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Answers -1 for anything but a hex digit, which read_hex4 tests for; 'b' and 'B' both give 11.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number as written: its form is checked, its value is not computed. A fraction or an exponent
// clears `integral`, so "1.0" and "1e2" count as floating point although their values are whole.
struct NumberToken {
    std::string_view text;
    bool negative = false;
    bool integral = true;
};

// Positions: a problem is reported after the bytes "consumed" when it was
// found. A byte that cannot stand where it is counts as consumed, so its own
// column is reported; an unexpected object or array is reported just before
// its bracket; EOF is reported after the last byte.
class ExactReader {
public:
    // Keeps a view only, so the bytes of `json` must stay in place until read_list has returned.
    explicit ExactReader(std::string_view json) : m_json(json) {}

    // Serves one call per reader, since neither the cursor nor the entry count is set back.
    PeerListReading read_list() {
        PeerListReading reading;
        // No text is longer unescaped than quoted.
        reading.texts = TextArena(m_json.size());
        // Points into the local result, so it is good only while read_peers below is running.
        m_texts = &reading.texts;
        // Nothing partial leaves on failure: the records go first, because they view the arena
        // that is replaced next, and the caller gets just the message.
        if (!read_peers(reading.peers)) {
            reading.peers.clear();
            reading.texts = TextArena();
            reading.error = std::move(m_error);
        }
        return reading;
    }

private:
    bool at_end() const { return m_pos >= m_json.size(); }
    // Does not check the range; callers must have ruled out the end of the text first.
    char peek() const { return m_json[m_pos]; }

    // These four are all the white space JSON knows. Any other byte, a form feed for instance,
    // stays for the next reader to refuse.
    void skip_white_space() {
        while (m_pos < m_json.size()) {
            const char c = m_json[m_pos];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
            ++m_pos;
        }
    }

    bool fail(std::size_t consumed, std::string_view message) {
        const std::string_view before = m_json.substr(0, consumed);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t last_newline = before.rfind('\n');
        const std::size_t column = last_newline == std::string_view::npos ? consumed : consumed - last_newline - 1;
        m_error.assign(message);
        m_error += " at line " + std::to_string(line) + " column " + std::to_string(column);
        return false;
    }
    bool fail_here(std::string_view message) { return fail(m_pos + 1, message); }
    bool fail_at_end(std::string_view message) { return fail(m_json.size(), message); }

    // --- tokens -----------------------------------------------------------

    // At the opening quote. Stores the unescaped text in `out` when given.
    bool read_string(std::string* out) {
        ++m_pos;
        while (true) {
            // Plain ASCII is gathered as a run and appended in one go; the inner loop stops at
            // whatever needs a decision: a quote, a backslash, a control character or a byte
            // outside ASCII.
            const std::size_t run_start = m_pos;
            while (m_pos < m_json.size()) {
                // Unsigned, because with a signed char a byte such as 0xC3 would be negative and
                // pass for a control character.
                const auto c = static_cast<unsigned char>(m_json[m_pos]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++m_pos;
            }
            if (out) out->append(m_json.substr(run_start, m_pos - run_start));
            if (at_end()) return fail_at_end("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
            if (c >= 0x80) {
                // Checked, never repaired: a list with a broken text fails whole.
                const std::size_t length = utf8::valid_sequence_length(m_json, m_pos);
                if (length == 0) {
                    return fail_here("invalid unicode code point");
                }
                if (out) out->append(m_json.substr(m_pos, length));
                // Steps over the whole sequence at once; stopping inside it would make the next
                // round judge a continuation byte on its own and refuse it.
                m_pos += length;
                continue;
            }
            if (!read_escape(out)) return false;
        }
    }

    // At the backslash.
    bool read_escape(std::string* out) {
        ++m_pos;
        if (at_end()) return fail_at_end("EOF while parsing a string");
        const char c = peek();
        // The letter counts as consumed from here on, which is why the default case passes m_pos
        // to fail and does not use fail_here.
        ++m_pos;
        char plain = 0;
        switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        // Leaves `plain` at 0, a value none of the short escapes yields, and so selects the hex
        // form below.
        case 'u': break;
        default: return fail(m_pos, "invalid escape");
        }
        if (plain != 0) {
            if (out) *out += plain;
            return true;
        }
        char32_t unit = 0;
        if (!read_hex4(unit)) return false;
        // A low surrogate is only valid as the second half of a pair, and the second half is read
        // further down, so one found here has no partner.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(m_pos, "invalid unicode code point");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (m_json.substr(m_pos, 2) != "\\u") {
                if (m_pos + 2 > m_json.size()) return fail_at_end("EOF while parsing a string");
                return fail(m_pos, "lone leading surrogate in hex escape");
            }
            m_pos += 2;
            char32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail(m_pos, "lone leading surrogate in hex escape");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) utf8::append(*out, unit);
        return true;
    }

    // Shifts the digits into `unit`, which must be 0 on entry: "00e9" gives 0xE9. Exactly four are
    // taken, so a fifth hex digit is ordinary text.
    bool read_hex4(char32_t& unit) {
        for (int k = 0; k < 4; ++k) {
            if (at_end()) return fail_at_end("EOF while parsing a string");
            const int digit = hex_value(peek());
            if (digit < 0) return fail_here("invalid escape");
            unit = (unit << 4) | static_cast<char32_t>(digit);
            ++m_pos;
        }
        return true;
    }

    // At the first letter of `word` ("true", "false" or "null").
    bool read_literal(std::string_view word) {
        // Compared letter by letter so that the first wrong one gives the column. What follows the
        // word is not looked at: in "truex" the word passes and the caller then stumbles over the
        // 'x'.
        for (char expected : word) {
            if (at_end()) return fail_at_end("EOF while parsing a value");
            if (peek() != expected) return fail_here("expected ident");
            ++m_pos;
        }
        return true;
    }

    // At '-' or a digit.
    bool read_number(NumberToken& token) {
        const std::size_t start = m_pos;
        token.negative = peek() == '-';
        if (token.negative) ++m_pos;
        if (at_end()) return fail_at_end("EOF while parsing a value");
        // A leading zero must be the whole integer part: "0" and "0.5" pass, while "012" is
        // refused at the '1'.
        if (peek() == '0') {
            ++m_pos;
            if (!at_end() && is_digit(peek())) return fail_here("invalid number");
        } else if (is_digit(peek())) {
            while (!at_end() && is_digit(peek())) ++m_pos;
        } else {
            return fail_here("invalid number");
        }
        if (!at_end() && peek() == '.') {
            token.integral = false;
            ++m_pos;
            if (!read_digits()) return false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            token.integral = false;
            ++m_pos;
            // The sign is optional, but digits must follow it either way.
            if (!at_end() && (peek() == '+' || peek() == '-')) ++m_pos;
            if (!read_digits()) return false;
        }
        token.text = m_json.substr(start, m_pos - start);
        return true;
    }

    // Wants at least one digit, so "1.," and "1e+," are refused at the comma.
    bool read_digits() {
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (!is_digit(peek())) return fail_here("invalid number");
        while (!at_end() && is_digit(peek())) ++m_pos;
        return true;
    }

    // At a value that is not of the `expected` kind: describes it, or reports
    // why it is not JSON at all.
    bool fail_invalid_type(std::string_view expected) {
        std::string unexpected;
        // Scalars are read to their end before the mismatch is reported, so a malformed one fails
        // with its own message instead. Objects and arrays are reported at once, without a look at
        // their content.
        switch (peek()) {
        case '{': return fail(m_pos, "invalid type: map, expected " + std::string(expected));
        case '[': return fail(m_pos, "invalid type: sequence, expected " + std::string(expected));
        case '"': {
            std::string text;
            if (!read_string(&text)) return false;
            unexpected = "string ";
            append_json_string_excerpt(unexpected, text, max_excerpt_bytes);
            break;
        }
        case 't':
            if (!read_literal("true")) return false;
            unexpected = "boolean `true`";
            break;
        case 'f':
            if (!read_literal("false")) return false;
            unexpected = "boolean `false`";
            break;
        case 'n':
            if (!read_literal("null")) return false;
            unexpected = "null";
            break;
        default: {
            // None of the bytes that can start a JSON value matched, so this is a syntax error and
            // not a wrong type.
            if (peek() != '-' && !is_digit(peek())) return fail_here("expected value");
            NumberToken token;
            if (!read_number(token)) return false;
            unexpected = (token.integral ? "integer `" : "floating point `") + excerpt(token.text) + "`";
            break;
        }
        }
        return fail(m_pos, "invalid type: " + unexpected + ", expected " + std::string(expected));
    }

    // --- structure ----------------------------------------------------------

    // After '['. Calls `element` at the start of each element (not at EOF).
    template <typename Element>
    bool read_sequence(Element&& element) {
        // The empty list is settled before the loop, since inside it a ']' where an element should
        // start means a trailing comma.
        skip_white_space();
        if (at_end()) return fail_at_end("EOF while parsing a list");
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        while (true) {
            if (!element()) return false;
            skip_white_space();
            if (at_end()) return fail_at_end("EOF while parsing a list");
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            if (peek() != ',') return fail_here("expected `,` or `]`");
            ++m_pos;
            skip_white_space();
            // Tested here so that `element` can peek without a check of its own.
            if (at_end()) return fail_at_end("EOF while parsing a value");
            // The bracket gets the blame, not the comma: "[{},]" is reported at column 5.
            if (peek() == ']') return fail_here("trailing comma");
        }
    }

    // At '{'. For each member calls `key(text, end_of_key)`, then, after the
    // colon and white space, `value()`.
    template <typename Key, typename Value>
    bool read_object(Key&& key, Value&& value) {
        ++m_pos;
        skip_white_space();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        // Declared outside the loop so that its buffer serves all the keys of the object.
        std::string text;
        while (true) {
            if (peek() != '"') return fail_here("key must be a string");
            text.clear();
            if (!read_string(&text)) return false;
            // Runs before the colon is read, so a repeated key is reported as such even if no
            // colon follows it. m_pos is just past the key's closing quote here.
            if (!key(text, m_pos)) return false;
            if (!read_colon()) return false;
            if (at_end()) return fail_at_end("EOF while parsing a value");
            if (!value()) return false;
            skip_white_space();
            if (at_end()) return fail_at_end("EOF while parsing an object");
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            if (peek() != ',') return fail_here("expected `,` or `}`");
            ++m_pos;
            skip_white_space();
            if (at_end()) return fail_at_end("EOF while parsing a value");
            if (peek() == '}') return fail_here("trailing comma");
        }
    }

    // Leaves the cursor at the start of the value or at the end of the text; telling these apart
    // is up to the caller.
    bool read_colon() {
        skip_white_space();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() != ':') return fail_here("expected `:`");
        ++m_pos;
        skip_white_space();
        return true;
    }

    // Validates one value of any kind without keeping it. Iterative, so deep
    // nesting cannot exhaust the stack.
    bool skip_value() {
        std::vector<char> open;  // the brackets still open, innermost last
        while (true) {
            // A value starts here (white space skipped).
            if (at_end()) return fail_at_end("EOF while parsing a value");
            // Set when a container with content was opened. The cursor is then at its first inner
            // value, so the outer loop starts over; otherwise a value has just ended.
            bool entered = false;
            switch (peek()) {
            case '[':
                ++m_pos;
                skip_white_space();
                if (at_end()) return fail_at_end("EOF while parsing a list");
                // An empty container is a finished value already and never goes on the stack.
                if (peek() == ']') {
                    ++m_pos;
                } else {
                    open.push_back('[');
                    entered = true;
                }
                break;
            case '{':
                ++m_pos;
                skip_white_space();
                if (at_end()) return fail_at_end("EOF while parsing an object");
                if (peek() == '}') {
                    ++m_pos;
                } else {
                    open.push_back('{');
                    // Takes the key together with its colon, so that the next round finds a value
                    // at the cursor, just as in a list.
                    if (!skip_key()) return false;
                    entered = true;
                }
                break;
            case '"':
                if (!read_string(nullptr)) return false;
                break;
            case 't':
                if (!read_literal("true")) return false;
                break;
            case 'f':
                if (!read_literal("false")) return false;
                break;
            case 'n':
                if (!read_literal("null")) return false;
                break;
            default: {
                if (peek() != '-' && !is_digit(peek())) return fail_here("expected value");
                NumberToken token;
                if (!read_number(token)) return false;
                break;
            }
            }
            if (entered) continue;
            // A value has ended: close what ends with it, then find the next one.
            while (true) {
                // With nothing left open, the value the caller asked for is complete. In "[[1],2]"
                // the first ']' pops the inner bracket, the comma leads on to the 2, and the last
                // ']' empties the stack.
                if (open.empty()) return true;
                skip_white_space();
                const bool in_list = open.back() == '[';
                if (at_end()) return fail_at_end(in_list ? "EOF while parsing a list" : "EOF while parsing an object");
                const char close = in_list ? ']' : '}';
                if (peek() == close) {
                    ++m_pos;
                    open.pop_back();
                    continue;
                }
                if (peek() != ',') return fail_here(in_list ? "expected `,` or `]`" : "expected `,` or `}`");
                ++m_pos;
                skip_white_space();
                if (at_end()) return fail_at_end("EOF while parsing a value");
                if (peek() == close) return fail_here("trailing comma");
                // An object needs its next key and colon read first; the break then goes back to
                // the outer loop with the cursor at a value.
                if (!in_list && !skip_key()) return false;
                break;
            }
        }
    }

    // At a member's key: validates it and its colon.
    bool skip_key() {
        if (peek() != '"') return fail_here("key must be a string");
        if (!read_string(nullptr)) return false;
        return read_colon();
    }

    // --- records -------------------------------------------------------------

    bool read_peers(std::vector<ApiPeer>& peers) {
        skip_white_space();
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (peek() != '[') return fail_invalid_type("a sequence");
        ++m_pos;
        // Counting comes first, so no record is created for an entry past the limit. The reference
        // from emplace_back holds because each peer is finished before the next one is added.
        if (!read_sequence([&] { return count_entry() && read_peer(peers.emplace_back()); })) return false;
        skip_white_space();
        // Only white space may follow the list; a second value or a stray bracket fails the whole
        // reading.
        if (!at_end()) return fail_here("trailing characters");
        return true;
    }

    // At the start of a peer or a group: one more record to hold.
    bool count_entry() {
        // Peers and groups share this counter, so a list can pass the limit through its groups
        // alone. The entry that brings it to exactly max_list_entries is still accepted, and the
        // one after it is reported at its first byte.
        if (++m_entries <= max_list_entries) return true;
        return fail_here("the list holds more than " + std::to_string(max_list_entries) + " peers and group entries");
    }

    // `seen` has one bit for each known key met so far in the current object. A second occurrence
    // fails even when both values are equal, where many JSON readers would let the last one win.
    bool duplicate(std::uint32_t& seen, std::uint32_t bit, std::string_view key, std::size_t key_end) {
        if (seen & bit) return fail(key_end, "duplicate field `" + std::string(key) + "`");
        seen |= bit;
        return true;
    }

    bool read_peer(ApiPeer& peer) {
        if (peek() != '{') return fail_invalid_type("struct ApiPeer");
        std::uint32_t seen = 0;
        // Carries the key from the first callback to the second, which read_object calls in turn
        // for each member. Fields whose key never comes keep the defaults of ApiPeer.
        PeerKey current = PeerKey::unknown;
        return read_object(
            [&](std::string_view key, std::size_t key_end) {
                current = peer_key(key);
                // Unknown keys skip the duplicate test and may repeat.
                return current == PeerKey::unknown || duplicate(seen, key_bit(current), key, key_end);
            },
            [&] {
                switch (current) {
                case PeerKey::id: return read_text(peer.id);
                case PeerKey::name: return read_text(peer.name);
                case PeerKey::hostname: return read_optional_text(peer.hostname);
                case PeerKey::ip: return read_optional_text(peer.ip);
                case PeerKey::ipv6: return read_optional_text(peer.ipv6);
                case PeerKey::connected: return read_bool(peer.connected);
                case PeerKey::last_seen: return read_optional_text(peer.last_seen);
                case PeerKey::os: return read_optional_text(peer.os);
                case PeerKey::dns_label: return read_optional_text(peer.dns_label);
                case PeerKey::groups: return read_groups(peer.groups);
                case PeerKey::version: return read_optional_text(peer.version);
                case PeerKey::city_name: return read_optional_text(peer.city_name);
                case PeerKey::country_code: return read_optional_text(peer.country_code);
                case PeerKey::unknown: break;
                }
                // Reached for unknown keys only; their values are dropped but must still be valid
                // JSON.
                return skip_value();
            });
    }

    bool read_group(PeerGroup& group) {
        if (peek() != '{') return fail_invalid_type("struct PeerGroup");
        // Starts afresh for each group, so a key clashes only with its own repetition inside the
        // same group.
        std::uint32_t seen = 0;
        GroupKey current = GroupKey::unknown;
        return read_object(
            [&](std::string_view key, std::size_t key_end) {
                current = group_key(key);
                return current == GroupKey::unknown || duplicate(seen, key_bit(current), key, key_end);
            },
            [&] {
                switch (current) {
                case GroupKey::id: return read_text(group.id);
                case GroupKey::name: return read_text(group.name);
                case GroupKey::peers_count: return read_peers_count(group.peers_count);
                case GroupKey::unknown: break;
                }
                return skip_value();
            });
    }

    // Refuses null, which read_optional_text accepts: a peer or group may leave out its id or name
    // but not set it to null.
    bool read_text(std::string_view& out) {
        if (peek() != '"') return fail_invalid_type("a string");
        m_text.clear();
        if (!read_string(&m_text)) return false;
        // The view must come from the arena and not from m_text, which the next text overwrites.
        out = m_texts->store(m_text);
        return true;
    }

    bool read_optional_text(std::optional<std::string_view>& out) {
        // No other JSON value starts with 'n', so one byte decides; a misspelt word such as "nil"
        // then fails in read_literal.
        if (peek() == 'n') {
            out.reset();
            return read_literal("null");
        }
        std::string_view text;
        if (!read_text(text)) return false;
        out = text;
        return true;
    }

    bool read_bool(bool& out) {
        if (peek() == 't') {
            // Set before the word is fully checked; if that check fails, read_list discards the
            // record along with the rest.
            out = true;
            return read_literal("true");
        }
        if (peek() == 'f') {
            out = false;
            return read_literal("false");
        }
        return fail_invalid_type("a boolean");
    }

    // A missing `groups` leaves the vector empty, but null is refused as a wrong type.
    bool read_groups(std::vector<PeerGroup>& groups) {
        if (peek() != '[') return fail_invalid_type("a sequence");
        ++m_pos;
        // The groups add to the same entry count as the peers around them.
        return read_sequence([&] { return count_entry() && read_group(groups.emplace_back()); });
    }

    bool read_peers_count(std::optional<std::uint32_t>& out) {
        if (peek() == 'n') {
            out.reset();
            return read_literal("null");
        }
        // Sorts out the other kinds first, because read_number expects '-' or a digit at the
        // cursor.
        if (peek() != '-' && !is_digit(peek())) return fail_invalid_type("u32");
        NumberToken token;
        if (!read_number(token)) return false;
        const std::string shown = excerpt(token.text);
        // The way the number is written decides, not its value: "3.0" and "3e0" are refused as
        // well. The position reported is the end of the number.
        if (!token.integral) return fail(m_pos, "invalid type: floating point `" + shown + "`, expected u32");
        std::uint32_t value = 0;
        // The sign is tested separately, so "-0" is refused although its value would fit.
        if (token.negative || !parse_peers_count(token.text, value)) {
            return fail(m_pos, "invalid value: integer `" + shown + "`, expected u32");
        }
        out = value;
        return true;
    }

    std::string_view m_json;
    // Offset of the next unread byte. It may equal m_json.size() but must not pass it, as substr
    // throws for a start beyond the end.
    std::size_t m_pos = 0;
    // Written by fail and handed out by read_list only when the reading failed.
    std::string m_error;
    // Null until read_list sets it, so read_text must not run before that.
    TextArena* m_texts = nullptr;
    std::string m_text;         // the text being unescaped, reused
    std::size_t m_entries = 0;  // peers and groups so far
};

}  // namespace

// Each call gets its own reader, so no cursor, count or message carries over from one list to the
// next.
PeerListReading read_peer_list_exactly(std::string_view json) {
    return ExactReader(json).read_list();
}

}  // namespace velmora::detail
