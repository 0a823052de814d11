#include "velmora/peer_list_buffers.hpp"

#include <utility>

#include "velmora/huge_pages.hpp"

namespace velmora::detail {
namespace {

// Set once this thread's buffers are destroyed at its end: an arena destroyed
// after that (a static one, say) frees its block instead of giving it back.
thread_local bool buffers_gone = false;

struct ThreadBuffers {
    simdjson::dom::parser parser;
    std::vector<ApiPeer> records;
    TextBlock texts;

    ThreadBuffers() = default;
    ThreadBuffers(const ThreadBuffers&) = delete;
    ThreadBuffers& operator=(const ThreadBuffers&) = delete;
    ~ThreadBuffers() { buffers_gone = true; }
};

ThreadBuffers& thread_buffers() {
    thread_local ThreadBuffers buffers;
    return buffers;
}

}  // namespace

simdjson::dom::parser& thread_parser() { return thread_buffers().parser; }

std::vector<ApiPeer> take_record_storage() { return std::exchange(thread_buffers().records, {}); }

void give_back_record_storage(std::vector<ApiPeer>&& records) {
    if (buffers_gone) return;
    std::vector<ApiPeer>& kept = thread_buffers().records;
    if (records.capacity() <= kept.capacity()) return;
    records.clear();
    kept = std::move(records);
}

TextBlock take_text_block(std::size_t capacity) {
    TextBlock& kept = thread_buffers().texts;
    if (kept.data && kept.capacity >= capacity) return std::exchange(kept, {});
    // Left uninitialised: only the bytes stored are ever touched.
    TextBlock block{std::make_unique_for_overwrite<char[]>(capacity), capacity};
    advise_huge_pages(block.data.get(), capacity);
    return block;
}

void give_back_text_block(TextBlock&& block) {
    if (buffers_gone) return;
    TextBlock& kept = thread_buffers().texts;
    if (block.capacity > kept.capacity) kept = std::move(block);
}

}  // namespace velmora::detail
