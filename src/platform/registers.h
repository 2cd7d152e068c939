#pragma once
// The processor registers that an entry point or a kernel service sees.
#include <cstdint>

#include "os2/devhlp.h"

namespace platform {

inline constexpr std::uint16_t kCarryFlag = os2::flags::kCarry;
inline constexpr std::uint16_t kZeroFlag = os2::flags::kZero;

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  std::uint16_t ds = 0, es = 0, ss = 0;
  std::uint16_t flags = 0;

  std::uint8_t Dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  std::uint8_t Dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t Al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t Bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  std::uint8_t Bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  // AX:BX as one 32-bit value, AX high.
  std::uint32_t AxBx() const { return std::uint32_t{ax} << 16 | bx; }
  void SetAxBx(std::uint32_t v) {
    ax = static_cast<std::uint16_t>(v >> 16);
    bx = static_cast<std::uint16_t>(v & 0xFFFF);
  }
};

// An entry point's code: what runs when a far call reaches its address.
using EntryRoutine = void (*)(Registers&);

}  // namespace platform
