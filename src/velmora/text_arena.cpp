/*
 * Keeps texts in blocks, with m_free and m_left describing the unused end of the newest one. The
 * first block is borrowed from the shared buffers and goes back there on release, while later
 * blocks are simply freed.
 */
#include "velmora/text_arena.hpp"

#include <algorithm>
#include <utility>

#include "velmora/peer_list_buffers.hpp"

namespace velmora {

TextArena::TextArena(std::size_t capacity) {
    if (capacity == 0) return;
    detail::TextBlock block = detail::take_text_block(capacity);
    m_first = std::move(block.data);
    // The block may be larger than asked for, so its real capacity is recorded.
    m_first_capacity = block.capacity;
    m_free = m_first.get();
    m_left = m_first_capacity;
}

// The heap blocks stay put, so views remain valid. Zeroing m_left makes the next store in the
// source add a block of its own.
TextArena::TextArena(TextArena&& other) noexcept
    : m_first(std::move(other.m_first)),
      m_first_capacity(std::exchange(other.m_first_capacity, 0)),
      m_more(std::exchange(other.m_more, {})),
      m_free(std::exchange(other.m_free, nullptr)),
      m_left(std::exchange(other.m_left, 0)) {}

TextArena& TextArena::operator=(TextArena&& other) noexcept {
    if (this != &other) {
        release();
        m_first = std::move(other.m_first);
        m_first_capacity = std::exchange(other.m_first_capacity, 0);
        m_more = std::exchange(other.m_more, {});
        m_free = std::exchange(other.m_free, nullptr);
        m_left = std::exchange(other.m_left, 0);
    }
    return *this;
}

TextArena::~TextArena() { release(); }

void TextArena::release() {
    if (m_first) detail::give_back_text_block({std::move(m_first), m_first_capacity});
    m_first_capacity = 0;
    m_more.clear();
    m_free = nullptr;
    m_left = 0;
}

void TextArena::add_block(std::size_t capacity) {
    // Small requests share one block; what was left of the previous block stays unused.
    capacity = std::max<std::size_t>(capacity, 4096);
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    m_free = block.get();
    m_left = capacity;
    if (!m_first) {
        m_first = std::move(block);
        m_first_capacity = capacity;
    } else {
        m_more.push_back(std::move(block));
    }
}

}  // namespace velmora
