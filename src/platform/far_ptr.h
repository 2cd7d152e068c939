#pragma once
// A 16:16 far pointer as the processor stores it in memory: offset first, then selector.
#include <cstddef>
#include <cstdint>

namespace platform {

struct FarPtr {
  std::uint16_t offset = 0;
  std::uint16_t selector = 0;

  constexpr bool IsNull() const { return offset == 0 && selector == 0; }
  // The 32-bit value with the selector in the high word, as in a register pair.
  constexpr std::uint32_t AsLong() const { return std::uint32_t{selector} << 16 | offset; }
  static constexpr FarPtr FromLong(std::uint32_t v) {
    return FarPtr{static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16)};
  }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

static_assert(sizeof(FarPtr) == 4);
static_assert(offsetof(FarPtr, offset) == 0);
static_assert(offsetof(FarPtr, selector) == 2);

}  // namespace platform
