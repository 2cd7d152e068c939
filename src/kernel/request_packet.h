#pragma once
// The kernel's request packet, as the strategy routine receives it by far pointer: its
// field offsets are the kernel's (os2/request_packet.h); here, the far address of one.
#include <cstdint>

#include "os2/request_packet.h"
#include "support/far_ptr.h"

namespace kernel::packet {

using os2::packet::kCommand;
using os2::packet::kCount;
using os2::packet::kInitDataEnd;
using os2::packet::kInitPointer;
using os2::packet::kStatus;
using os2::packet::kTransfer;
using os2::packet::kUnits;

// The far address of a field of the packet.
inline support::FarPtr Field(support::FarPtr packet, std::uint16_t offset) {
  return support::FarPtr{static_cast<std::uint16_t>(packet.offset + offset), packet.selector};
}

}  // namespace kernel::packet
