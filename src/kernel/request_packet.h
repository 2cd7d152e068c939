#pragma once
// The kernel's request packet, as the strategy routine receives it by far pointer:
// the fields the driver uses, by their byte offsets, declared once.
#include <cstdint>

#include "support/far_ptr.h"

namespace kernel::packet {

inline constexpr std::uint16_t kCommand = 2;     // 8-bit command code
inline constexpr std::uint16_t kStatus = 3;      // 16-bit status word
inline constexpr std::uint16_t kUnits = 13;      // INIT: 8-bit number of units (out)
inline constexpr std::uint16_t kDevHlp = 14;     // INIT: far DevHlp entry (in), end of resident code (out)
inline constexpr std::uint16_t kDataEnd = 16;    // INIT: end of resident data (out)
inline constexpr std::uint16_t kTransfer = 14;   // READ: 32-bit physical address of the reader's buffer
inline constexpr std::uint16_t kCount = 18;      // READ: 16-bit buffer length in, bytes delivered out

// The far address of a field of the packet.
inline support::FarPtr Field(support::FarPtr packet, std::uint16_t offset) {
  return support::FarPtr{static_cast<std::uint16_t>(packet.offset + offset), packet.selector};
}

}  // namespace kernel::packet
