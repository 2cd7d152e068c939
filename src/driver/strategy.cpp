#include "driver/strategy.h"

#include <array>

#include "driver/device_state.h"
#include "driver/init.h"
#include "handoff/read_handler.h"
#include "kernel/request_packet.h"
#include "kernel/services.h"
#include "support/far_memory.h"

namespace driver {

namespace {

// A row that has completed the request and stored its status itself.
constexpr std::uint16_t kStatusStored = 0;

std::uint16_t Init(support::FarPtr slot) { return Initialize(kernel::ArgumentAt(slot)); }
std::uint16_t Read(support::FarPtr slot) { return handoff::ReadHandler(slot); }

// One reader at a time: a second open is refused and the first opener keeps the device.
std::uint16_t Open(support::FarPtr slot) {
  if (DeviceOpen() == 0) {
    DeviceOpen() = 1;
    return status::kDone;
  }
  kernel::DevDone(kernel::ArgumentAt(slot), status::kDeviceInUse);
  return kStatusStored;
}

std::uint16_t Close(support::FarPtr) {
  DeviceOpen() = 0;
  return status::kDone;
}

std::uint16_t Accept(support::FarPtr) { return status::kDone; }
std::uint16_t Unknown(support::FarPtr) { return status::kUnknownCommand; }

using Row = std::uint16_t (*)(support::FarPtr);

constexpr std::array<Row, command::kLastInTable + 1> MakeTable() {
  std::array<Row, command::kLastInTable + 1> t{};
  for (Row& r : t) r = Unknown;
  t[command::kInit] = Init;
  t[command::kRead] = Read;
  t[command::kOpen] = Open;
  t[command::kClose] = Close;
  t[command::kGenericIoctl] = Accept;
  t[command::kDeinstall] = Accept;
  return t;
}

constexpr auto kCommandTable = MakeTable();

}  // namespace

std::uint16_t Dispatch(support::FarPtr packetSlot) {
  const support::FarPtr packet = kernel::ArgumentAt(packetSlot);
  const std::uint8_t code = support::FarByte(kernel::packet::Field(packet, kernel::packet::kCommand));
  const Row row = code <= command::kLastInTable ? kCommandTable[code] : Unknown;
  const std::uint16_t result = row(packetSlot);
  if (result != kStatusStored) support::StoreFarWord(kernel::packet::Field(packet, kernel::packet::kStatus), result);
  return 0;
}

void StrategyEntry(kernel::Registers& regs) {
  // The packet's far address goes on the stack as the dispatcher's argument: a read
  // that has to wait sleeps on the address of that slot.
  const kernel::StackArgument packet(support::FarPtr{regs.bx, regs.es});
  Dispatch(packet.Slot());
}

}  // namespace driver
