#pragma once
// The large buffers of reading a peer list, kept by each thread for the next
// list it reads.
//
// Reading a list needs buffers several times the size of its text: the
// parser's padded copy of the input, tape and string buffer, the block the
// records' texts are kept in, the records themselves. Freshly allocated,
// every page of them is faulted in on first touch, and on virtual machines a
// page fault costs tens of microseconds: for a large list, far more than the
// parsing. Kept per thread and reused, they are faulted in once. Each thread
// keeps as much as its largest list needed, until it ends.

#include <cstddef>
#include <memory>
#include <vector>

#include <simdjson.h>

#include "velmora/peer.hpp"

namespace velmora::detail {

/// This thread's simdjson parser.
simdjson::dom::parser& thread_parser();

/// Storage for a reading's records: empty, with the capacity last given back
/// on this thread.
std::vector<ApiPeer> take_record_storage();
void give_back_record_storage(std::vector<ApiPeer>&& records);

/// A block of at least `capacity` bytes, uninitialised: the one last given
/// back on this thread if large enough, else a new one.
struct TextBlock {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
};
TextBlock take_text_block(std::size_t capacity);
void give_back_text_block(TextBlock&& block);

}  // namespace velmora::detail
