#pragma once
// The register block of a kernel service call: one layout for input and output.
#include <cstddef>
#include <cstdint>

#include "os2/devhlp.h"

namespace kernel {

struct RegisterBlock {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0;
  std::uint16_t flags = 0;
  std::uint8_t esGiven = 0;  // 1: load ES from the block
  std::uint8_t dsGiven = 0;  // 1: load DS from the block
};

static_assert(sizeof(RegisterBlock) == 20);
static_assert(offsetof(RegisterBlock, ax) == 0 && offsetof(RegisterBlock, bx) == 2);
static_assert(offsetof(RegisterBlock, cx) == 4 && offsetof(RegisterBlock, dx) == 6);
static_assert(offsetof(RegisterBlock, si) == 8 && offsetof(RegisterBlock, di) == 10);
static_assert(offsetof(RegisterBlock, es) == 12 && offsetof(RegisterBlock, ds) == 14);
static_assert(offsetof(RegisterBlock, flags) == 16);
static_assert(offsetof(RegisterBlock, esGiven) == 18 && offsetof(RegisterBlock, dsGiven) == 19);

inline constexpr std::uint16_t kCarry = os2::flags::kCarry;
inline constexpr std::uint16_t kZero = os2::flags::kZero;

inline std::uint32_t HighLow(std::uint16_t high, std::uint16_t low) { return std::uint32_t{high} << 16 | low; }

}  // namespace kernel
