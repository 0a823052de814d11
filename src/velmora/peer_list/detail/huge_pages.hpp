#pragma once
// Advice for the large buffers a big peer list needs.

#include <cstddef>

namespace velmora::detail {

/// Asks the kernel to back the whole 2 MiB pages inside [data, data + size)
/// with transparent huge pages when they are first touched. Filling a fresh
/// buffer of many megabytes otherwise costs one page fault per 4 KiB, which
/// on a virtual machine outweighs the filling itself. Only advice: buffers
/// below a few megabytes and refusals are left alone.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace velmora::detail
