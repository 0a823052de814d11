#pragma once
// A facility is a named set of operations the page may call through the bridge
// as "facility:operation", after the permission check.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/invocation.hpp"

namespace manifest {
struct Identity;
}

namespace framework {

class Runtime;

struct FacilityContext {
    Runtime& runtime;
    const manifest::Identity& identity;
};

class Facility {
public:
    virtual ~Facility() = default;

    /// The prefix the page uses, e.g. "store" for "store:get".
    virtual std::string_view name() const = 0;

    /// Called once on the main thread while the application is built, in
    /// registration order. The context outlives the facility.
    virtual std::expected<void, std::string> initialise(FacilityContext& context) = 0;

    /// Called on the main thread for every permitted call. Must not block:
    /// slow work goes to the runtime. The reply may be answered from any thread.
    virtual void call(std::string_view operation, const nlohmann::json& args, Reply reply) = 0;

    /// Called once on the main thread when the application exits, in
    /// registration order.
    virtual void on_exit() {}
};

}  // namespace framework
