#pragma once
// The request packet the kernel hands a driver's strategy routine: the header fields,
// the command codes, the status word's bits and the fields of the requests this driver
// serves, by byte offset. The kernel writes what the driver reads and reads what the
// driver writes, so both sides take the layout from here.
#include <cstdint>

namespace os2 {

namespace packet {
inline constexpr std::uint16_t kLength = 0;        // 8-bit length of the packet
inline constexpr std::uint16_t kCommand = 2;       // 8-bit command code
inline constexpr std::uint16_t kStatus = 3;        // 16-bit status word
inline constexpr std::uint16_t kUnits = 13;        // INIT: 8-bit number of units (out)
inline constexpr std::uint16_t kInitPointer = 14;  // INIT: far DevHlp entry (in), end of resident code (out)
inline constexpr std::uint16_t kInitDataEnd = 16;  // INIT: end of resident data (out)
inline constexpr std::uint16_t kTransfer = 14;     // READ: 32-bit physical address of the reader's buffer
inline constexpr std::uint16_t kCount = 18;        // READ: 16-bit buffer length in, bytes delivered out
}  // namespace packet

namespace command {
inline constexpr std::uint8_t kInit = 0;
inline constexpr std::uint8_t kRead = 4;
inline constexpr std::uint8_t kOpen = 13;
inline constexpr std::uint8_t kClose = 14;
inline constexpr std::uint8_t kGenericIoctl = 16;
inline constexpr std::uint8_t kDeinstall = 20;
}  // namespace command

// The status word: the error bit, the done bit, and an error code in the low byte.
namespace status {
inline constexpr std::uint16_t kError = 0x8000;
inline constexpr std::uint16_t kDone = 0x0100;
inline constexpr std::uint8_t kUnknownCommand = 0x03;
inline constexpr std::uint8_t kDeviceInUse = 0x14;
// A request completed with an error: error and done set, the code below them.
constexpr std::uint16_t Failed(std::uint8_t code) { return kError | kDone | code; }
}  // namespace status

}  // namespace os2
