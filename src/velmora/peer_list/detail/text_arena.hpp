#pragma once
// Storage for the texts of a peer list, which its records view.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "velmora/peer_list/detail/text_copy.hpp"

namespace simdjson::dom {
class document;
}

namespace velmora {

/// Owns the texts of a list: copies in a few large blocks, and the parsed
/// document others were read from. A text stays where it is for the life of
/// the arena, moves of the arena included, so records can hold plain views
/// of it. Move-only.
class TextArena {
public:
    TextArena();
    /// Room for `capacity` bytes of copies in one block; more blocks come as
    /// needed.
    explicit TextArena(std::size_t capacity);
    /// Takes over `document`: texts viewed in it live as long as the arena,
    /// after which the document is kept for the next reading.
    explicit TextArena(std::unique_ptr<simdjson::dom::document> document);

    TextArena(TextArena&& other) noexcept;
    TextArena& operator=(TextArena&& other) noexcept;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena();

    /// A copy of `text` owned by the arena.
    std::string_view store(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() > m_left) add_block(text.size());
        char* const copy = m_free;
        detail::copy_text(copy, text.data(), text.size());
        m_free += text.size();
        m_left -= text.size();
        return {copy, text.size()};
    }

private:
    void add_block(std::size_t capacity);
    void release();

    std::unique_ptr<simdjson::dom::document> m_document;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;  // the unused end of the newest block
    std::size_t m_left = 0;
};

}  // namespace velmora
