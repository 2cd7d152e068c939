#include "platform/requests.h"

#include "platform/cpu.h"
#include "platform/internal.h"

namespace platform {

RequestPacket::RequestPacket(Machine& machine, std::uint8_t command)
    : machine_(machine),
      selector_(
          machine.AllocSegment({.size = request::kSize, .type = SegmentType::DataReadWrite, .claim = Claim::Kernel})),
      bytes_(machine.Bytes(selector_)) {
  if (selector_ == 0) Stop("no selector or memory left for a request packet");
  bytes_[request::kLength] = std::byte{request::kSize};
  SetByte(request::kCommand, command);
}

RequestPacket::~RequestPacket() { machine_.FreeSegment(selector_); }

std::uint8_t RequestPacket::Byte(std::uint16_t at) const { return std::to_integer<std::uint8_t>(bytes_[at]); }
std::uint16_t RequestPacket::Word(std::uint16_t at) const { return LoadWord(&bytes_[at]); }
std::uint32_t RequestPacket::Long(std::uint16_t at) const {
  return Word(at) | std::uint32_t{Word(static_cast<std::uint16_t>(at + 2))} << 16;
}
void RequestPacket::SetByte(std::uint16_t at, std::uint8_t v) { bytes_[at] = std::byte{v}; }
void RequestPacket::SetWord(std::uint16_t at, std::uint16_t v) { StoreWord(&bytes_[at], v); }
void RequestPacket::SetLong(std::uint16_t at, std::uint32_t v) {
  SetWord(at, static_cast<std::uint16_t>(v & 0xFFFF));
  SetWord(static_cast<std::uint16_t>(at + 2), static_cast<std::uint16_t>(v >> 16));
}

namespace {

// A pending request is finished by DevDone, perhaps from another thread; the requester
// waits in the kernel until then, as the kernel does, and no signal ends that wait.
// The test is of the done bit, not of having been woken: DevDone may have come while
// the strategy routine was still running, and another wake on the event ends nothing.
void AwaitDone(Cpu& cpu, const RequestPacket& packet) {
  while ((packet.Status() & request::kDone) == 0) {
    cpu.machine->ProcBlock(cpu, RequestEvent(packet.Address()), false);
  }
}

std::uint16_t ServeInKernel(const LoadedDriver& driver, RequestPacket& packet) {
  Machine::KernelSection inKernel;
  // The INIT request is the driver's initialization context: the services it may call
  // there differ from those of task time.
  Cpu& cpu = ThisCpu();
  const bool wasInit = cpu.servingInit;
  cpu.servingInit = packet.Byte(request::kCommand) == request::kInit;
  Registers regs;
  regs.es = packet.Address().selector;
  regs.bx = packet.Address().offset;
  regs.ds = driver.dataSelector;
  FarCall(driver.strategy, regs);
  cpu.servingInit = wasInit;
  AwaitDone(cpu, packet);
  return packet.Status();
}

}  // namespace

// The requester's own code runs up to the request and on from its end: an interrupt may
// be taken on either side, and on one processor another thread may be given the
// processor.
std::uint16_t SendRequest(const LoadedDriver& driver, RequestPacket& packet) {
  InterruptWindow();
  const std::uint16_t status = ServeInKernel(driver, packet);
  InterruptWindow();
  return status;
}

std::uint16_t SendInit(Machine& machine, const LoadedDriver& driver, RequestPacket& packet) {
  packet.SetLong(request::kInitPointer, machine.DevHlpEntry().AsLong());
  return SendRequest(driver, packet);
}

}  // namespace platform

namespace platform {

std::optional<LoadedDriver> Boot(Machine& machine, const DriverImage& image) {
  auto driver = LoadDriver(machine, image);
  if (!driver) return std::nullopt;
  RequestPacket init(machine, request::kInit);
  if (SendInit(machine, *driver, init) != request::kDone) return std::nullopt;
  return driver;
}

}  // namespace platform
