#pragma once
// The device helper services the stand-in serves: their function codes, and the
// contexts in which the kernel lets a driver call each of them.
#include <cstdint>

namespace platform {

// The function codes (DL) of the device helper services the stand-in serves.
namespace devhlp {
inline constexpr std::uint8_t kDevDone = 0x01;
inline constexpr std::uint8_t kProcBlock = 0x04;
inline constexpr std::uint8_t kProcRun = 0x05;
inline constexpr std::uint8_t kLock = 0x13;
inline constexpr std::uint8_t kVirtToPhys = 0x16;
inline constexpr std::uint8_t kPhysToUVirt = 0x17;
inline constexpr std::uint8_t kGetDOSVar = 0x24;
inline constexpr std::uint8_t kAllocGDTSelector = 0x2D;
}  // namespace devhlp

// Stops the machine, as the kernel stops the system, when the running thread calls the
// device helper service with function code `function` outside the contexts that allow
// it. Codes the stand-in does not serve pass: they are answered "not supported".
void RequireDevHlpContext(std::uint8_t function);

}  // namespace platform
