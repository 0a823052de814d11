#pragma once
// The large buffers of reading a peer list, kept for the next list.
//
// Reading a list needs buffers several times the size of its text: the
// parser's padded copy of the input, tape and string buffer, the block the
// records' texts are kept in, the records themselves. Freshly allocated,
// every page of them is faulted in on first touch, and on virtual machines a
// page fault costs tens of microseconds: for a large list, far more than the
// parsing. Kept and reused, they are faulted in once.
//
// The process keeps one set, not one per thread: a reading takes each buffer
// if it is free and makes its own if not (two readings at once), and the
// larger of two comes back. So what is kept stays near what the largest list
// so far needed at once, however many worker threads read lists.

#include <cstddef>
#include <memory>
#include <vector>

#include <simdjson.h>

#include "velmora/peer.hpp"

namespace velmora::detail {

/// The kept parser for as long as this lives, or a new one if it is in use.
class ParserLoan {
public:
    ParserLoan();
    ~ParserLoan();
    ParserLoan(const ParserLoan&) = delete;
    ParserLoan& operator=(const ParserLoan&) = delete;

    simdjson::dom::parser& parser() { return *m_parser; }

private:
    std::unique_ptr<simdjson::dom::parser> m_parser;
};

/// Storage for a reading's records: empty, with the kept capacity if free.
std::vector<ApiPeer> take_record_storage();
void give_back_record_storage(std::vector<ApiPeer>&& records);

/// A block of at least `capacity` bytes, uninitialised: the kept one if free
/// and large enough, else a new one.
struct TextBlock {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
};
TextBlock take_text_block(std::size_t capacity);
void give_back_text_block(TextBlock&& block);

}  // namespace velmora::detail
