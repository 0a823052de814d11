// Saves the store at argv[1] over and over until it is killed, continuing the
// counter found in the file.

#include <cstdio>

#include "crash_state.hpp"
#include "framework/settings/settings_store.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_crash_writer FILE\n");
        return 2;
    }
    using namespace std::chrono_literals;
    framework::Runtime runtime(1);
    auto store = framework::SettingsStore::open(argv[1], runtime, 1h);
    const auto found = store->get("counter");
    std::uint64_t counter = found.present ? found.value.get<std::uint64_t>() : 0;
    while (true) {
        ++counter;
        store->set("counter", counter);
        store->set("padding",
                   nlohmann::json::array_t(test_support::padding_length(counter), test_support::padding_element));
        if (auto saved = store->save(); !saved) {
            std::fprintf(stderr, "%s\n", saved.error().c_str());
            return 1;
        }
    }
}
