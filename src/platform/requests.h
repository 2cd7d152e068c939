#pragma once
// Strategy requests as the kernel sends them: a request packet in a kernel segment,
// ES:BX addressing it, DS the driver's data segment, a far call to the strategy entry.
#include <cstdint>
#include <optional>
#include <span>

#include "os2/request_packet.h"
#include "platform/far_ptr.h"
#include "platform/loader.h"
#include "platform/machine.h"

namespace platform {

// The packet's layout, its command codes and status bits (os2/request_packet.h), and
// the size of the packets the stand-in sends.
namespace request {
using namespace os2::command;
using namespace os2::packet;
using os2::status::kDone;
inline constexpr std::uint16_t kSize = 32;  // room for every packet the stand-in sends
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
