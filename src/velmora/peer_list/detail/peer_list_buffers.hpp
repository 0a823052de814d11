#pragma once
// The large buffers of reading a peer list, kept for the next list.
//
// Reading a list needs buffers several times the size of its text: the
// parser's padded copy of the input and its index of the structure, the
// parsed document's tape and strings, the records themselves. Freshly
// allocated, every page of them is faulted in on first touch, and on virtual
// machines a page fault costs tens of microseconds: for a large list, far
// more than the parsing. Kept and reused, they are faulted in once.
//
// The process keeps one set, not one per thread: a reading takes each buffer
// if it is free and makes its own if not (two readings at once), and the
// larger of two comes back. So what is kept stays near what the largest list
// so far needed at once, however many worker threads read lists.

#include <cstddef>
#include <memory>
#include <vector>

#include <simdjson.h>

#include "velmora/peer_list/peer.hpp"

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

/// A document with room for a text of `size` bytes: the kept one if free,
/// else a new one.
std::unique_ptr<simdjson::dom::document> take_document(std::size_t size);
void give_back_document(std::unique_ptr<simdjson::dom::document>&& document);

/// Storage for a reading's records: empty, with the kept capacity if free.
std::vector<ApiPeer> take_record_storage();
void give_back_record_storage(std::vector<ApiPeer>&& records);

}  // namespace velmora::detail
