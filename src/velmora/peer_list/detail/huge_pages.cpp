#include "velmora/peer_list/detail/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace velmora::detail {

void advise_huge_pages(void* data, std::size_t size) {
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    // From here on a buffer always holds at least one whole huge page.
    constexpr std::size_t worthwhile = 2 * huge_page;
#ifdef MADV_HUGEPAGE
    if (size < worthwhile) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (start + size) & ~(huge_page - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
    (void)worthwhile;
#endif
}

}  // namespace velmora::detail
