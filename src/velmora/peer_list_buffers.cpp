#include "velmora/peer_list_buffers.hpp"

#include <mutex>
#include <utility>

#include "velmora/huge_pages.hpp"

namespace velmora::detail {
namespace {

struct KeptBuffers {
    std::mutex mutex;
    std::unique_ptr<simdjson::dom::parser> parser;
    std::vector<ApiPeer> records;
    TextBlock texts;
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
    if (!m_parser) m_parser = std::make_unique<simdjson::dom::parser>();
}

ParserLoan::~ParserLoan() {
    keep_larger(kept().parser, std::move(m_parser),
                [](const std::unique_ptr<simdjson::dom::parser>& parser) { return parser ? parser->capacity() : 0; });
}

std::vector<ApiPeer> take_record_storage() { return take(kept().records); }

void give_back_record_storage(std::vector<ApiPeer>&& records) {
    records.clear();
    keep_larger(kept().records, std::move(records), [](const std::vector<ApiPeer>& storage) { return storage.capacity(); });
}

TextBlock take_text_block(std::size_t capacity) {
    TextBlock block = take(kept().texts);
    if (block.data && block.capacity >= capacity) return block;
    // Left uninitialised: only the bytes stored are ever touched.
    block = TextBlock{std::make_unique_for_overwrite<char[]>(capacity), capacity};
    advise_huge_pages(block.data.get(), capacity);
    return block;
}

void give_back_text_block(TextBlock&& block) {
    keep_larger(kept().texts, std::move(block), [](const TextBlock& texts) { return texts.capacity; });
}

}  // namespace velmora::detail
