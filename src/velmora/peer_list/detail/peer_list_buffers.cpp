#include "velmora/peer_list/detail/peer_list_buffers.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "velmora/peer_list/detail/huge_pages.hpp"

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

// Keeps `offered` in `slot` if it is larger, under the lock; whichever is
// dropped is freed after the lock is released.
template <typename Buffer, typename Size>
void keep_larger(Buffer& slot, Buffer&& offered, Size size) {
    Buffer dropped;
    {
        const std::lock_guard lock(kept().mutex);
        dropped = size(offered) > size(slot) ? std::exchange(slot, std::move(offered)) : std::move(offered);
    }
}

template <typename Buffer>
Buffer take(Buffer& slot) {
    const std::lock_guard lock(kept().mutex);
    return std::exchange(slot, {});
}

}  // namespace

ParserLoan::ParserLoan() : m_parser(take(kept().parser)) {
    if (!m_parser) m_parser = std::make_unique<dom::parser>();
}

ParserLoan::~ParserLoan() {
    keep_larger(kept().parser, std::move(m_parser),
                [](const std::unique_ptr<dom::parser>& parser) { return parser ? parser->capacity() : 0; });
}

std::unique_ptr<dom::document> take_document(std::size_t size) {
    std::unique_ptr<dom::document> document = take(kept().document);
    if (!document) document = std::make_unique<dom::document>();
    // The parser would grow it too; growing it here lets its new buffers
    // (a tape of eight bytes per byte of text, the strings) have huge pages.
    const std::size_t capacity = std::max(size, dom::MINIMAL_DOCUMENT_CAPACITY);
    if (document->capacity() < capacity && document->allocate(capacity) == simdjson::SUCCESS) {
        advise_huge_pages(document->tape.get(), capacity * sizeof(std::uint64_t));
        advise_huge_pages(document->string_buf.get(), capacity);
    }
    return document;
}

void give_back_document(std::unique_ptr<dom::document>&& document) {
    keep_larger(kept().document, std::move(document),
                [](const std::unique_ptr<dom::document>& kept) { return kept ? kept->capacity() : 0; });
}

std::vector<ApiPeer> take_record_storage() {
    return take(kept().records);
}

void give_back_record_storage(std::vector<ApiPeer>&& records) {
    records.clear();
    keep_larger(kept().records, std::move(records),
                [](const std::vector<ApiPeer>& storage) { return storage.capacity(); });
}

}  // namespace velmora::detail
