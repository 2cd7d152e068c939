#pragma once
// Far pointers as the driver holds them: plain 4-byte values, offset first. Only the
// routines of far_memory.h turn one into bytes, after a probe has said how far.
#include <cstdint>
#include <optional>

#include "platform/far_ptr.h"

namespace support {

using FarPtr = platform::FarPtr;

inline constexpr FarPtr kNullFar{};

// The pointer n bytes further on within p's segment, or nothing when that would take
// the offset past 0xFFFF: a block of the caller's lies within one segment, and an
// offset that wrapped would name the segment's first bytes instead.
constexpr std::optional<FarPtr> StepWithin(FarPtr p, std::uint32_t n) {
  if (n > 0xFFFFu - p.offset) return std::nullopt;
  return FarPtr{static_cast<std::uint16_t>(p.offset + n), p.selector};
}

// The huge-segment increment, imported from the process services at load time.
std::uint16_t HugeIncrement();
std::uint16_t* HugeIncrementSlot();  // where the loader patches it

// The pointer `n` bytes further on, stepping into the next segment of a huge object
// wherever the offset wraps past 0xFFFF.
FarPtr Advance(FarPtr p, std::uint32_t n);

}  // namespace support
