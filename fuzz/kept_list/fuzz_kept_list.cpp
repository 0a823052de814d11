// Feeds arbitrary bytes to the kept list's reader, as a file and as a list to
// keep. Checks that a file it takes is exactly what a save of the same list
// writes, that what it hands back passes the list check, and that every list
// the check passes comes back from its file unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kept_list/kept_list_text.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::string_view api_url = "https://mesh.example.com";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    for (std::string_view account : {std::string_view(), std::string_view("a2")}) {
        if (const auto peers = kept_list::kept_peers_of(bytes, api_url, account)) {
            require(!kept_list::peer_list_problem(*peers));
            require(kept_list::kept_file_bytes(api_url, account, *peers) == bytes);
        }
    }

    if (!kept_list::peer_list_problem(bytes)) {
        const auto file = kept_list::kept_file_bytes(api_url, "", bytes);
        const auto peers = kept_list::kept_peers_of(file, api_url, "");
        require(peers && *peers == bytes);
        require(!kept_list::kept_peers_of(file, api_url, "a2"));
    }
    return 0;
}
