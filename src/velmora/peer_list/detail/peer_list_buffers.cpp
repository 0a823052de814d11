#include "velmora/peer_list/detail/peer_list_buffers.hpp"

#include <cstdint>
#include <mutex>
#include <utility>

namespace velmora::detail {
namespace {

namespace dom = simdjson::dom;

struct KeptBuffers {
    std::mutex mutex;
    std::unique_ptr<dom::parser> parser;
    std::unique_ptr<dom::document> document;
    std::vector<ApiPeer> records;
};

// Never destroyed: a list may outlive the static destructors (a static one).
KeptBuffers& kept() {
    static KeptBuffers* const buffers = new KeptBuffers;
    return *buffers;
}

// What a buffer holds, from simdjson's sizing: the parser a padded copy of the
// text and a four-byte index entry per byte; the document a tape of eight
// bytes per byte and 5/3 of a byte for strings.
std::size_t footprint(const std::unique_ptr<dom::parser>& parser) {
    return parser ? parser->capacity() * (1 + sizeof(std::uint32_t)) : 0;
}
std::size_t footprint(const std::unique_ptr<dom::document>& document) {
    return document ? document->capacity() * sizeof(std::uint64_t) + document->capacity() * 5 / 3 : 0;
}
std::size_t footprint(const std::vector<ApiPeer>& records) {
    return records.capacity() * sizeof(ApiPeer);
}

// Under the lock.
std::size_t kept_bytes(const KeptBuffers& buffers) {
    return footprint(buffers.parser) + footprint(buffers.document) + footprint(buffers.records);
}

// Keeps `offered` in `slot` if it is larger and all that is kept then stays
// within max_kept_buffer_bytes; whichever is dropped is freed after the lock
// is released.
template <typename Buffer>
void keep_if_room(Buffer& slot, Buffer&& offered) {
    Buffer dropped;
    {
        const std::lock_guard lock(kept().mutex);
        const std::size_t others = kept_bytes(kept()) - footprint(slot);
        const bool keep = footprint(offered) > footprint(slot) && others + footprint(offered) <= max_kept_buffer_bytes;
        dropped = keep ? std::exchange(slot, std::move(offered)) : std::move(offered);
    }
}

template <typename Buffer>
Buffer take(Buffer& slot) {
    const std::lock_guard lock(kept().mutex);
    return std::exchange(slot, {});
}

}  // namespace

ParserLoan::ParserLoan() : m_parser(take(kept().parser)) {
    // The parse grows it to the text's size.
    if (!m_parser) m_parser = std::make_unique<dom::parser>();
}

ParserLoan::~ParserLoan() = default;

void ParserLoan::give_back() {
    keep_if_room(kept().parser, std::move(m_parser));
}

std::unique_ptr<dom::document> take_document() {
    std::unique_ptr<dom::document> document = take(kept().document);
    // The parser grows it to the text's size.
    if (!document) document = std::make_unique<dom::document>();
    return document;
}

void give_back_document(std::unique_ptr<dom::document>&& document) {
    keep_if_room(kept().document, std::move(document));
}

std::vector<ApiPeer> take_record_storage() {
    return take(kept().records);
}

void give_back_record_storage(std::vector<ApiPeer>&& records) {
    records.clear();
    keep_if_room(kept().records, std::move(records));
}

std::size_t kept_buffer_bytes() {
    const std::lock_guard lock(kept().mutex);
    return kept_bytes(kept());
}

}  // namespace velmora::detail
