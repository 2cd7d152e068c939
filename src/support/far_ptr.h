#pragma once
// Far pointers as the driver holds them: plain 4-byte values, offset first. Only the
// routines of far_memory.h turn one into bytes, after a probe has said how far.
#include <cstdint>
#include <optional>

#include "platform/far_ptr.h"
#include "support/byte_order.h"

namespace support {

using FarPtr = platform::FarPtr;

inline constexpr FarPtr kNullFar{};

// A little-endian word, and a far pointer as it lies in memory (offset word first),
// from bytes already copied out of far memory. Unchecked: the caller vouches for the
// bytes; byte_order.h has the checked forms.
constexpr std::uint16_t WordAt(const std::uint8_t* b) { return *Load16(std::span<const std::uint8_t, 2>(b, 2), 0); }
constexpr FarPtr FarPtrAt(const std::uint8_t* b) { return *LoadFar(std::span<const std::uint8_t, 4>(b, 4), 0); }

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
