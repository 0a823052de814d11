#pragma once
// The process environment, behind a lookup that tests can replace.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Reads one environment variable; nullopt when it is unset. Injected so that
/// tests need not touch the process environment.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment (getenv).
std::optional<std::string> process_environment(std::string_view name);

}  // namespace platform
