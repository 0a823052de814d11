#include "velmora/api/sent_peer_lists.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace velmora {
namespace {

using Digest = std::array<std::uint8_t, 16>;

// A cryptographic digest: a server that could make two records collide would
// have the page show one record for the other.
Digest digest_of(std::string_view record) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> full{};
    unsigned int size = 0;
    if (EVP_Digest(record.data(), record.size(), full.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size < Digest{}.size())
        throw std::runtime_error("Could not compute a digest of the peer list");
    Digest digest;
    std::memcpy(digest.data(), full.data(), digest.size());
    return digest;
}

struct DigestHash {
    std::size_t operator()(const Digest& digest) const noexcept {
        std::size_t hash;
        std::memcpy(&hash, digest.data(), sizeof hash);
        return hash;
    }
};

/// The records of a base answer by digest, each handed out once, the earliest first.
class BaseRecords {
public:
    explicit BaseRecords(const std::vector<Digest>& digests) : m_next(digests.size(), none) {
        m_first.reserve(digests.size());
        // Walked backwards so that each chain starts at its earliest record.
        for (std::size_t i = digests.size(); i-- > 0;) {
            auto [at, added] = m_first.try_emplace(digests[i], static_cast<std::uint32_t>(i));
            if (!added) {
                m_next[i] = at->second;
                at->second = static_cast<std::uint32_t>(i);
            }
        }
    }

    std::optional<std::uint32_t> take(const Digest& digest) {
        auto at = m_first.find(digest);
        if (at == m_first.end() || at->second == none) return std::nullopt;
        const std::uint32_t index = at->second;
        at->second = m_next[index];
        return index;
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    std::unordered_map<Digest, std::uint32_t, DigestHash> m_first;
    std::vector<std::uint32_t> m_next;
};

void append_run(std::string& out, std::uint32_t first, std::uint32_t count) {
    out += '[';
    out += std::to_string(first);
    out += ',';
    out += std::to_string(count);
    out += ']';
}

}  // namespace

SentPeerLists::SentPeerLists(std::size_t capacity, std::size_t texts_held)
    : m_capacity(std::max<std::size_t>(capacity, 1)), m_texts_held(texts_held) {}

SentPeerLists::Sent* SentPeerLists::find(std::string_view id) {
    auto at = std::find_if(m_sent.begin(), m_sent.end(), [id](const Sent& sent) { return sent.id == id; });
    return at == m_sent.end() ? nullptr : &*at;
}

std::string SentPeerLists::answer(WrittenPeerList list, std::string_view since) {
    const std::size_t count = list.record_ends.size();
    auto digests = std::make_shared<std::vector<Digest>>();
    digests->reserve(count);
    for (std::size_t i = 0; i < count; ++i) digests->push_back(digest_of(list.record(i)));

    std::shared_ptr<const std::vector<Digest>> base_digests;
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
            if (auto index = base.take((*digests)[i])) {
                if (run && run->first + run->second == *index) {
                    ++run->second;
                    continue;
                }
                flush();
                run = std::pair{*index, 1u};
            } else {
                flush();
                item();
                out += list.record(i);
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
