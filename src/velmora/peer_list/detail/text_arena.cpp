/*
 * Texts are packed one after another into large blocks: store advances through the newest one and
 * calls add_block when a text does not fit. An arena may also own a parsed document, which release
 * offers for reuse.
 */
#include "velmora/peer_list/detail/text_arena.hpp"

#include <algorithm>
#include <utility>

#include <simdjson.h>

#include "velmora/peer_list/detail/peer_list_buffers.hpp"

namespace velmora {

TextArena::TextArena() = default;

TextArena::TextArena(std::size_t capacity) {
    if (capacity != 0) add_block(capacity);
}

TextArena::TextArena(std::unique_ptr<simdjson::dom::document> document) : m_document(std::move(document)) {}

// The source's position is reset with its blocks; otherwise its next store would write into memory
// this arena now owns.
TextArena::TextArena(TextArena&& other) noexcept
    : m_document(std::move(other.m_document)),
      m_blocks(std::exchange(other.m_blocks, {})),
      m_free(std::exchange(other.m_free, nullptr)),
      m_left(std::exchange(other.m_left, 0)) {}

TextArena& TextArena::operator=(TextArena&& other) noexcept {
    if (this != &other) {
        release();
        m_document = std::move(other.m_document);
        m_blocks = std::exchange(other.m_blocks, {});
        m_free = std::exchange(other.m_free, nullptr);
        m_left = std::exchange(other.m_left, 0);
    }
    return *this;
}

TextArena::~TextArena() {
    release();
}

void TextArena::release() {
    if (m_document) detail::give_back_document(std::move(m_document));
    m_blocks.clear();
    m_free = nullptr;
    m_left = 0;
}

void TextArena::add_block(std::size_t capacity) {
    // The previous block's remainder is abandoned: with 100 bytes left, a 200-byte text opens a
    // 4096-byte block, a 5000-byte text one of 5000.
    capacity = std::max<std::size_t>(capacity, 4096);
    // Left uninitialised: only the bytes stored are ever touched.
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(capacity));
    m_free = m_blocks.back().get();
    m_left = capacity;
}

}  // namespace velmora
