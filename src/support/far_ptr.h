#pragma once
// Far pointers as the driver holds them: plain 4-byte values, offset first. Only the
// routines of far_memory.h turn one into bytes, after a probe has said how far.
#include <cstdint>

#include "platform/far_ptr.h"

namespace support {

using FarPtr = platform::FarPtr;

inline constexpr FarPtr kNullFar{};

// A little-endian word, and a far pointer as it lies in memory (offset word first),
// from bytes already copied out of far memory.
constexpr std::uint16_t WordAt(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
constexpr FarPtr FarPtrAt(const std::uint8_t* b) { return FarPtr{WordAt(b), WordAt(b + 2)}; }

// The huge-segment increment, imported from the process services at load time.
std::uint16_t HugeIncrement();
std::uint16_t* HugeIncrementSlot();  // where the loader patches it

// The pointer `n` bytes further on, stepping into the next segment of a huge object
// wherever the offset wraps past 0xFFFF.
FarPtr Advance(FarPtr p, std::uint32_t n);

}  // namespace support
