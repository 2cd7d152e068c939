#pragma once
// The strategy routine: every request the kernel sends, dispatched by command code.
#include <cstdint>

#include "kernel/entry.h"
#include "os2/request_packet.h"
#include "support/far_ptr.h"

namespace driver {

namespace command {
using namespace os2::command;
inline constexpr std::uint8_t kLastInTable = 27;
}  // namespace command

namespace status {
inline constexpr std::uint16_t kDone = os2::status::kDone;
inline constexpr std::uint16_t kDeviceInUse = os2::status::Failed(os2::status::kDeviceInUse);
inline constexpr std::uint16_t kUnknownCommand = os2::status::Failed(os2::status::kUnknownCommand);
static_assert(kDeviceInUse == 0x8114 && kUnknownCommand == 0x8103);
}  // namespace status

// ES:BX addresses the request packet; DS is the driver's data segment. ES and BX
// come back as they came.
void StrategyEntry(kernel::Registers& regs);

// Serves one request; `packetSlot` is the stack slot holding the packet's far address.
// Stores the status word in the packet and answers 0.
std::uint16_t Dispatch(support::FarPtr packetSlot);

}  // namespace driver
