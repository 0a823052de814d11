#pragma once
// The states the crash writer saves: state n holds "counter" n and a padding
// array whose length depends on n, so a file mixing two states shows.

#include <cstddef>
#include <cstdint>

namespace test_support {

inline std::size_t padding_length(std::uint64_t counter) {
    return 2000 + (counter % 17) * 150;
}

inline constexpr const char* padding_element = "0123456789abcdef0123456789abcdef";

}  // namespace test_support
