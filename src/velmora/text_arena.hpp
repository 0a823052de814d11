#pragma once
// Storage for the texts of a peer list, which its records view.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "velmora/text_copy.hpp"

namespace velmora {

/// Owns copies of texts in a few large blocks. A stored text stays where it
/// is for the life of the arena, moves of the arena included, so records can
/// hold plain views of it. Move-only. Its first block is kept for the next
/// arena when it goes.
class TextArena {
public:
    TextArena() = default;
    /// Room for `capacity` bytes in one block; more blocks come as needed.
    explicit TextArena(std::size_t capacity);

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

    std::unique_ptr<char[]> m_first;
    std::size_t m_first_capacity = 0;
    std::vector<std::unique_ptr<char[]>> m_more;  // blocks added when the first was full
    char* m_free = nullptr;  // the unused end of the newest block
    std::size_t m_left = 0;
};

}  // namespace velmora
