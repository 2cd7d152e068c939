#pragma once
// The device helper services as a driver calls them: the function code in DL, the
// options that the other registers carry, and the flags that come back. The driver's
// register blocks are built from these and the kernel decodes them by the same names.
#include <cstdint>

namespace os2 {

// Function codes (DL).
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

// ProcBlock: DH says whether a signal ends the sleep; DI:CX is the time limit.
namespace proc_block {
inline constexpr std::uint8_t kInterruptible = 0;
inline constexpr std::uint8_t kUninterruptible = 1;
inline constexpr std::uint16_t kNoTimeLimit = 0xFFFF;  // in DI and in CX
}  // namespace proc_block

// Lock: BH is the lock's duration, BL whether the caller may wait for it.
namespace lock {
inline constexpr std::uint8_t kLongTerm = 1;
inline constexpr std::uint8_t kWait = 0;
}  // namespace lock

// PhysToUVirt: DH is the kind of selector wanted, or its release.
namespace phys_to_uvirt {
inline constexpr std::uint8_t kCode = 0;
inline constexpr std::uint8_t kData = 1;  // readable and writable
inline constexpr std::uint8_t kRelease = 2;
}  // namespace phys_to_uvirt

// GetDOSVar: AL names the variable; variable 1 is a word holding the selector of the
// global information segment.
namespace dos_var {
inline constexpr std::uint8_t kGlobalInfoSelector = 1;
}  // namespace dos_var

// The flags a service returns: carry for failure; ProcBlock also sets zero.
namespace flags {
inline constexpr std::uint16_t kCarry = 0x0001;
inline constexpr std::uint16_t kZero = 0x0040;
}  // namespace flags

}  // namespace os2
