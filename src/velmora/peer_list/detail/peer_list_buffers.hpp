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
// larger of two comes back. What is kept stays within max_kept_buffer_bytes
// however large a list was, so one large answer does not leave an idle tray
// app holding fifteen times its size; larger lists get fresh buffers, of
// ordinary pages. Huge pages cost more where a virtual machine hands freed
// memory back to its host: making each one from such memory takes
// milliseconds. Only a list read whole gives its buffers back: a failed
// reading keeps nothing.

#include <cstddef>
#include <memory>
#include <vector>

#include <simdjson.h>

#include "velmora/peer_list/peer.hpp"

namespace velmora::detail {

/// The most the kept buffers hold together between readings: all of them for
/// a list of some 1,000 peers (half a megabyte of text, fifteen times that in
/// buffers).
inline constexpr std::size_t max_kept_buffer_bytes = std::size_t{8} << 20;

/// A parser: the kept one if free, else a new one. Freed with the loan unless
/// given back.
class ParserLoan {
public:
    ParserLoan();
    ~ParserLoan();
    ParserLoan(const ParserLoan&) = delete;
    ParserLoan& operator=(const ParserLoan&) = delete;

    simdjson::dom::parser& parser() { return *m_parser; }

    /// Offers the parser to the next reading, once a list was read whole.
    void give_back();

private:
    std::unique_ptr<simdjson::dom::parser> m_parser;
};

/// A document: the kept one if free, else a new one.
std::unique_ptr<simdjson::dom::document> take_document();
void give_back_document(std::unique_ptr<simdjson::dom::document>&& document);

/// Storage for a reading's records: empty, with the kept capacity if free.
std::vector<ApiPeer> take_record_storage();
void give_back_record_storage(std::vector<ApiPeer>&& records);

/// The bytes the kept buffers hold now, as simdjson sizes its buffers.
std::size_t kept_buffer_bytes();

}  // namespace velmora::detail
