#include "handoff/read_handler.h"

#include "handoff/handover_state.h"
#include "kernel/entry.h"
#include "kernel/interrupts.h"
#include "kernel/request_packet.h"
#include "kernel/services.h"
#include "record/record_buffer.h"
#include "support/far_memory.h"

namespace handoff {

namespace {

using kernel::packet::Field;
using kernel::packet::kCount;
using kernel::packet::kTransfer;

// Sleeps until the report entry wakes this read. An interrupted sleep is slept again:
// a signal does not end a read.
void WaitForRecord(std::uint32_t event) {
  HandoverState& h = Handover();
  kernel::DisableInterrupts();
  h.readerWaiting = 1;
  h.readerEvent = event;
  int interrupted = 1;
  while (interrupted == 1) {
    interrupted = kernel::ProcBlock(h.readerEvent);
    kernel::DisableInterrupts();
  }
  kernel::EnableInterrupts();
}

// A record the reader could not take stays ready and counts as not delivered, so the
// next read does not release it but delivers it.
std::uint16_t KeepRecord(support::FarPtr packet, std::uint16_t status) {
  support::StoreFarWord(Field(packet, kCount), 0);
  kernel::DisableInterrupts();
  Handover().deliveryState = kNoDeliveryYet;
  kernel::EnableInterrupts();
  return status;
}

std::uint16_t Deliver(support::FarPtr packet) {
  HandoverState& h = Handover();
  kernel::DisableInterrupts();
  h.readerWaiting = 0;
  kernel::EnableInterrupts();

  const std::uint16_t length = record::Record().length;
  const std::uint16_t count = support::FarWord(Field(packet, kCount));
  if (count < length) return KeepRecord(packet, read_status::kShortBuffer);
  const std::uint32_t transfer = support::FarWord(Field(packet, kTransfer)) |
                                 std::uint32_t{support::FarWord(Field(packet, kTransfer + 2))} << 16;
  const support::FarPtr buffer = kernel::PhysToUVirt(transfer, count);
  if (buffer.IsNull()) return KeepRecord(packet, read_status::kMappingFailed);

  support::FarCopy(buffer, record::RecordDataFar(), length);
  kernel::ReleaseUVirt(buffer.selector);
  support::StoreFarWord(Field(packet, kCount), length);
  kernel::DisableInterrupts();
  h.deliveryState = kDelivered;
  kernel::EnableInterrupts();
  return read_status::kDone;
}

}  // namespace

std::uint16_t ReadHandler(support::FarPtr packetSlot) {
  const support::FarPtr packet = kernel::ArgumentAt(packetSlot);
  HandoverState& h = Handover();
  if (h.deliveryState == kDelivered) h.recordReady = 0;  // the reader is done with the last one
  while (h.recordReady != 1) WaitForRecord(packetSlot.AsLong());
  return Deliver(packet);
}

}  // namespace handoff
