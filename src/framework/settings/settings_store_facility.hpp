#pragma once
// The "store" facility: the page's settings stores.
//
//   store:load   {path}            -> rid (number); the same resolved path gives the same rid
//   store:get    {rid, key}        -> [value, present]  (value null when absent)
//   store:set    {rid, key, value} -> null; the automatic save is (re)started
//   store:delete {rid, key}        -> whether the key was present; the automatic save is (re)started
//   store:save   {rid}             -> null once written, else rejected with the error text
//   store:notice {rid}             -> why the file was not read, in one line, until a save has
//                                     kept or replaced it; else null
//
// Every operation runs on the runtime, one at a time in the order of the
// calls: the main thread never waits for a store lock held by a save in
// progress, and overlapping calls from the page take effect in the order it
// made them. (The page, for its part, runs its settings functions one after
// another, since one function makes several calls.)

#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "framework/core/facility.hpp"
#include "framework/settings/settings_store.hpp"
#include "framework/settings/settings_store_location.hpp"

namespace framework {

class SettingsStoreFacility final : public Facility {
public:
    struct Options {
        platform::EnvironmentLookup environment = platform::process_environment;
        std::ostream* errors = &std::cerr;  // where a failed save at exit is reported
        std::chrono::milliseconds save_delay = SettingsStore::default_save_delay;
    };

    SettingsStoreFacility();
    explicit SettingsStoreFacility(Options options);
    ~SettingsStoreFacility() override;

    std::string_view name() const override { return "store"; }
    std::expected<void, std::string> initialise(FacilityContext& context) override;
    void call(std::string_view operation, const nlohmann::json& args, Reply reply) override;
    /// Saves every open store once more, synchronously.
    void on_exit() override;

private:
    struct State;
    Options m_options;
    std::shared_ptr<State> m_state;  // shared with the queued operations
};

}  // namespace framework
