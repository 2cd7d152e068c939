#pragma once
// Strategy requests as the kernel sends them: a request packet in a kernel segment,
// ES:BX addressing it, DS the driver's data segment, a far call to the strategy entry.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/far_ptr.h"
#include "platform/loader.h"
#include "platform/machine.h"

namespace platform {

namespace request {
inline constexpr std::uint8_t kInit = 0;
inline constexpr std::uint8_t kRead = 4;
inline constexpr std::uint8_t kOpen = 13;
inline constexpr std::uint8_t kClose = 14;
inline constexpr std::uint8_t kGenericIoctl = 16;
inline constexpr std::uint8_t kDeinstall = 20;

inline constexpr std::uint16_t kSize = 32;       // room for every packet the stand-in sends
inline constexpr std::uint16_t kCommand = 2;     // 8-bit
inline constexpr std::uint16_t kStatus = 3;      // 16-bit
inline constexpr std::uint16_t kDone = 0x0100;   // the status word's done bit
inline constexpr std::uint16_t kUnits = 13;      // INIT, 8-bit
inline constexpr std::uint16_t kInitPointer = 14;  // INIT: DevHlp entry in, code end out
inline constexpr std::uint16_t kInitDataEnd = 16;  // INIT: data end out
inline constexpr std::uint16_t kTransfer = 14;   // READ: 32-bit physical address
inline constexpr std::uint16_t kCount = 18;      // READ: 16-bit count
}  // namespace request

// A request packet of the kernel's: 32 bytes in a GDT segment of its own, freed with it.
class RequestPacket {
 public:
  RequestPacket(Machine& machine, std::uint8_t command);
  ~RequestPacket();
  RequestPacket(const RequestPacket&) = delete;
  RequestPacket& operator=(const RequestPacket&) = delete;

  FarPtr Address() const { return FarPtr{0, selector_}; }
  std::uint8_t Byte(std::uint16_t at) const;
  std::uint16_t Word(std::uint16_t at) const;
  std::uint32_t Long(std::uint16_t at) const;
  void SetByte(std::uint16_t at, std::uint8_t v);
  void SetWord(std::uint16_t at, std::uint16_t v);
  void SetLong(std::uint16_t at, std::uint32_t v);
  std::uint16_t Status() const { return Word(request::kStatus); }

 private:
  Machine& machine_;
  std::uint16_t selector_;
  std::span<std::byte> bytes_;
};

// The event a thread waits on for a pending request, and DevDone wakes: the packet's
// far address as a 32-bit value.
constexpr std::uint32_t RequestEvent(FarPtr packet) { return packet.AsLong(); }

// Calls the driver's strategy entry with a packet, on the running thread, inside the
// kernel. A request whose status lacks the done bit when the strategy routine returns
// is pending: the thread waits, uninterruptibly, until DevDone is called for the
// packet. Answers the final status word.
std::uint16_t SendRequest(const LoadedDriver& driver, RequestPacket& packet);

// The INIT request, with the machine's DevHlp entry in it, as the kernel sends it once
// after loading the driver.
std::uint16_t SendInit(Machine& machine, const LoadedDriver& driver, RequestPacket& packet);

// Loads a driver and sends it the INIT request once, on the running thread: what the
// kernel does at boot. Nothing when the module cannot be loaded or INIT fails.
std::optional<LoadedDriver> Boot(Machine& machine, const DriverImage& image);

}  // namespace platform
