#pragma once
// The strategy routine: every request the kernel sends, dispatched by command code.
#include <cstdint>

#include "kernel/entry.h"
#include "support/far_ptr.h"

namespace driver {

namespace command {
inline constexpr std::uint8_t kInit = 0;
inline constexpr std::uint8_t kRead = 4;
inline constexpr std::uint8_t kOpen = 13;
inline constexpr std::uint8_t kClose = 14;
inline constexpr std::uint8_t kGenericIoctl = 16;
inline constexpr std::uint8_t kDeinstall = 20;
inline constexpr std::uint8_t kLastInTable = 27;
}  // namespace command

namespace status {
inline constexpr std::uint16_t kDone = 0x0100;
inline constexpr std::uint16_t kDeviceInUse = 0x8114;     // error, done, code 0x14
inline constexpr std::uint16_t kUnknownCommand = 0x8103;  // error, done, code 3
}  // namespace status

// ES:BX addresses the request packet; DS is the driver's data segment. ES and BX
// come back as they came.
void StrategyEntry(kernel::Registers& regs);

// Serves one request; `packetSlot` is the stack slot holding the packet's far address.
// Stores the status word in the packet and answers 0.
std::uint16_t Dispatch(support::FarPtr packetSlot);

}  // namespace driver
