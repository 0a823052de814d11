#pragma once
// Copying the short texts of a peer list without a library call per text.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::detail {

/// Copies `size` bytes from `from` to `out` (not overlapping). Texts of up to
/// 32 bytes, nearly all of a peer list's, take two fixed-size moves that may
/// overlap each other; longer ones go to memcpy.
inline void copy_text(char* out, const char* from, std::size_t size) {
    const auto two_moves = [&]<std::size_t Width>() {
        char head[Width];
        char tail[Width];
        std::memcpy(head, from, Width);
        std::memcpy(tail, from + size - Width, Width);
        std::memcpy(out, head, Width);
        std::memcpy(out + size - Width, tail, Width);
    };
    if (size > 32) {
        std::memcpy(out, from, size);
    } else if (size >= 16) {
        two_moves.template operator()<16>();
    } else if (size >= 8) {
        two_moves.template operator()<8>();
    } else if (size >= 4) {
        two_moves.template operator()<4>();
    } else {
        for (std::size_t i = 0; i < size; ++i) out[i] = from[i];
    }
}

}  // namespace velmora::detail
