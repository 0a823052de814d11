#pragma once
#include <array>
#include <cstdint>

namespace manifest {
/// The tray icon while it asks for attention: the window icon with a small
/// mark, generated from tray_attention_icon.rgba (scripts/make-icons draws both).
extern const std::array<std::uint8_t, 32 * 32 * 4> tray_attention_icon_rgba;
}  // namespace manifest
