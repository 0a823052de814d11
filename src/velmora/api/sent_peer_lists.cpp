#include "velmora/api/sent_peer_lists.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>

namespace velmora {
namespace {

using Digest = std::array<std::uint8_t, 16>;

struct DigestHash {
    std::size_t operator()(const Digest& digest) const noexcept {
        std::size_t hash;
        std::memcpy(&hash, digest.data(), sizeof hash);
        return hash;
    }
};

void append_run(std::string& out, std::uint32_t first, std::uint32_t count) {
    out += '[';
    out += std::to_string(first);
    out += ',';
    out += std::to_string(count);
    out += ']';
}

// `value` is the writer's own JSON text of the value: a string or null.
void append_last_seen(std::string& out, std::uint32_t index, std::string_view value) {
    out += '[';
    out += std::to_string(index);
    out += R"(,{"last_seen":)";
    out += value;
    out += "}]";
}

}  // namespace

// A cryptographic digest: a server that could make two records collide would
// have the page show one record for the other. One context serves a whole
// list: making one for each record cost more than the hashing itself.
class SentPeerLists::Sha256 {
public:
    Sha256()
        : m_md(EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free), m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (!m_md || !m_context) throw std::runtime_error("Could not compute a digest of the peer list");
    }

    std::array<unsigned char, EVP_MAX_MD_SIZE> of(std::initializer_list<std::string_view> parts) {
        std::array<unsigned char, EVP_MAX_MD_SIZE> full{};
        unsigned int size = 0;
        bool done = EVP_DigestInit_ex2(m_context.get(), m_md.get(), nullptr) == 1;
        for (std::string_view part : parts)
            done = done && EVP_DigestUpdate(m_context.get(), part.data(), part.size()) == 1;
        if (!(done && EVP_DigestFinal_ex(m_context.get(), full.data(), &size) == 1) || size < Digest{}.size())
            throw std::runtime_error("Could not compute a digest of the peer list");
        return full;
    }

private:
    std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> m_md;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context;
};

/// The records of a base answer by digest, each handed out once, the earliest first.
class SentPeerLists::BaseRecords {
public:
    /// A record of the base, and whether its last_seen value is the one asked for too.
    struct Match {
        std::uint32_t index;
        bool same_last_seen;
    };

    explicit BaseRecords(const std::vector<RecordDigest>& records)
        : m_records(records), m_next(records.size(), none), m_taken(records.size(), false) {
        m_first.reserve(records.size());
        // Walked backwards so that each chain starts at its earliest record.
        for (std::size_t i = records.size(); i-- > 0;) {
            auto [at, added] = m_first.try_emplace(records[i].rest, static_cast<std::uint32_t>(i));
            if (!added) {
                m_next[i] = at->second;
                at->second = static_cast<std::uint32_t>(i);
            }
        }
    }

    std::optional<Match> take(const RecordDigest& record) {
        auto at = m_first.find(record.rest);
        if (at == m_first.end()) return std::nullopt;
        // The head moves past records taken from further down the chain, so a
        // list of many equal records costs no more than one of different ones.
        std::uint32_t& head = at->second;
        while (head != none && m_taken[head]) head = m_next[head];
        if (head == none) return std::nullopt;
        // One whose last_seen is the same as well, looked for a few places down the chain.
        std::uint32_t chosen = head;
        std::uint32_t looked = 0;
        for (std::uint32_t i = head; i != none && looked < max_looked; i = m_next[i], ++looked) {
            if (!m_taken[i] && m_records[i].last_seen == record.last_seen) {
                chosen = i;
                break;
            }
        }
        m_taken[chosen] = true;
        return Match{chosen, m_records[chosen].last_seen == record.last_seen};
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    static constexpr std::uint32_t max_looked = 8;
    const std::vector<RecordDigest>& m_records;
    std::unordered_map<Digest, std::uint32_t, DigestHash> m_first;
    std::vector<std::uint32_t> m_next;
    std::vector<bool> m_taken;
};

SentPeerLists::RecordDigest SentPeerLists::digest_of(Sha256& sha256, const WrittenPeerList& list, std::size_t index) {
    const std::string_view record = list.record(index);
    const std::string_view last_seen = list.last_seen(index);
    const auto value_at = static_cast<std::size_t>(last_seen.data() - record.data());
    RecordDigest digest{};
    const auto rest = sha256.of({record.substr(0, value_at), record.substr(value_at + last_seen.size())});
    std::memcpy(digest.rest.data(), rest.data(), digest.rest.size());
    const auto value = sha256.of({last_seen});
    std::memcpy(&digest.last_seen, value.data(), sizeof digest.last_seen);
    return digest;
}

SentPeerLists::SentPeerLists(std::size_t capacity, std::size_t texts_held)
    : m_capacity(std::max<std::size_t>(capacity, 1)), m_texts_held(texts_held) {}

SentPeerLists::Sent* SentPeerLists::find(std::string_view id) {
    auto at = std::find_if(m_sent.begin(), m_sent.end(), [id](const Sent& sent) { return sent.id == id; });
    return at == m_sent.end() ? nullptr : &*at;
}

std::string SentPeerLists::answer(WrittenPeerList list, std::string_view since) {
    const std::size_t count = list.record_ends.size();
    auto digests = std::make_shared<std::vector<RecordDigest>>();
    digests->reserve(count);
    Sha256 sha256;
    for (std::size_t i = 0; i < count; ++i) digests->push_back(digest_of(sha256, list, i));

    std::shared_ptr<const std::vector<RecordDigest>> base_digests;
    std::string id;
    {
        const std::lock_guard lock(m_mutex);
        if (const Sent* base = since.empty() ? nullptr : find(since)) base_digests = base->digests;
        id = std::to_string(m_next_id++);
    }

    std::string out = R"({"answer":")" + id + R"(","base":)";
    if (base_digests) {
        out += '"';
        out += since;
        out += R"(","peers":[)";
        BaseRecords base(*base_digests);
        std::optional<std::pair<std::uint32_t, std::uint32_t>> run;
        bool first_item = true;
        const auto item = [&] {
            if (!first_item) out += ',';
            first_item = false;
        };
        const auto flush = [&] {
            if (!run) return;
            item();
            append_run(out, run->first, run->second);
            run.reset();
        };
        for (std::size_t i = 0; i < count; ++i) {
            const auto match = base.take((*digests)[i]);
            if (match && match->same_last_seen && run && run->first + run->second == match->index) {
                ++run->second;
                continue;
            }
            flush();
            if (!match) {
                item();
                out += list.record(i);
            } else if (match->same_last_seen) {
                run = std::pair{match->index, 1u};
            } else {
                // Peers seen again are the most common change: the record is named with its new time.
                item();
                append_last_seen(out, match->index, list.last_seen(i));
            }
        }
        flush();
        out += "]}";
    } else {
        out.reserve(out.size() + list.text.size() + 16);
        out += R"(null,"peers":)";
        out += list.text;
        out += '}';
    }

    const std::lock_guard lock(m_mutex);
    m_sent.push_back(Sent{.id = std::move(id),
                          .base = base_digests ? std::optional<std::string>(since) : std::nullopt,
                          .digests = std::move(digests),
                          .text = std::move(list.text)});
    while (m_sent.size() > m_capacity) m_sent.pop_front();
    // Only the newest answers keep their text for the kept list.
    for (std::size_t i = 0; i + m_texts_held < m_sent.size(); ++i) m_sent[i].text.reset();
    return out;
}

std::optional<std::string> SentPeerLists::take_text(std::string_view answer) {
    const std::lock_guard lock(m_mutex);
    Sent* sent = find(answer);
    if (!sent || !sent->text) return std::nullopt;
    std::optional<std::string> text = std::move(sent->text);
    sent->text.reset();
    // The page holds this answer's list now and builds on it from here on.
    if (sent->base) {
        const std::string base = *sent->base;
        std::erase_if(m_sent, [&](const Sent& earlier) { return earlier.id == base; });
    }
    return text;
}

}  // namespace velmora
