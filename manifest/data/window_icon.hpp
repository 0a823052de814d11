#pragma once
#include <array>
#include <cstdint>

namespace manifest {
/// The default window icon, generated from window_icon.rgba.
extern const std::array<std::uint8_t, 32 * 32 * 4> window_icon_rgba;
}  // namespace manifest
