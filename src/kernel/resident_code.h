#pragma once
// The resident code segment: 3540 bytes that the kernel keeps, holding the two entry
// points of the device header and the slot through which the resident call routine
// reaches the kernel's services.
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/far_ptr.h"

namespace kernel {

inline constexpr std::uint16_t kResidentCodeSize = 3540;  // 0x0DD4
inline constexpr std::uint16_t kStrategyOffset = 0x0000;
inline constexpr std::uint16_t kIdcOffset = 0x0008;
inline constexpr std::uint16_t kDevHlpSlotOffset = 0x0010;  // far pointer, offset word first

std::span<std::byte> ResidentCode();

// The code segment's selector, patched by the loader, and the slot's far address.
std::uint16_t CodeSelector();
std::uint16_t* CodeSelectorSlot();
inline support::FarPtr DevHlpSlot() { return support::FarPtr{kDevHlpSlotOffset, CodeSelector()}; }

}  // namespace kernel
