#include "handoff/read_handler.h"

#include "handoff/handover_state.h"
#include "kernel/entry.h"
#include "kernel/interrupts.h"
#include "kernel/request_packet.h"
#include "kernel/services.h"
#include "os2/request_packet.h"
#include "record/record_buffer.h"
#include "support/far_memory.h"

namespace handoff {

namespace {

using kernel::packet::Field;
using kernel::packet::kCount;
using kernel::packet::kTransfer;
static_assert(QORDD_READ_DONE == os2::status::kDone);  // the kernel's done bit, as the reader sees it

// Entered and left with interrupts disabled: the test of recordReady and the block
// that depends on it are one step, so a probe accepted at interrupt time cannot come
// between them and find no reader waiting to wake. The kernel returns from ProcBlock
// with interrupts enabled and the call routine disables them again, so a probe may be
// accepted between the two while this thread is not blocked, and its wake-up wakes no
// one: every return, a wake-up or an interrupted sleep alike, tests again before it
// sleeps again. An interrupted sleep is slept again, as a signal does not end a read.
void WaitUntilReady(std::uint32_t event) {
  HandoverState& h = Handover();
  while (h.recordReady != 1) {
    h.readerWaiting = 1;
    h.readerEvent = event;
    kernel::ProcBlock(h.readerEvent);  // back with interrupts disabled, woken or interrupted
  }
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

// Copies the ready record into the reader's buffer.
std::uint16_t Deliver(support::FarPtr packet) {
  HandoverState& h = Handover();
  const std::uint16_t length = record::Record().length;
  const std::uint16_t count = support::FarWord(Field(packet, kCount));
  if (count < length) return KeepRecord(packet, QORDD_READ_SHORT_BUFFER);
  const std::uint32_t transfer = support::FarLong(Field(packet, kTransfer));
  const support::FarPtr buffer = kernel::PhysToUVirt(transfer, count);
  if (buffer.IsNull()) return KeepRecord(packet, QORDD_READ_MAPPING_FAILED);

  support::FarCopy(buffer, record::RecordDataFar(), length);
  kernel::ReleaseUVirt(buffer.selector);
  support::StoreFarWord(Field(packet, kCount), length);
  kernel::DisableInterrupts();
  h.deliveryState = kDelivered;
  kernel::EnableInterrupts();
  return QORDD_READ_DONE;
}

}  // namespace

std::uint16_t ReadHandler(support::FarPtr packetSlot) {
  const support::FarPtr packet = kernel::ArgumentAt(packetSlot);
  HandoverState& h = Handover();
  if (h.deliveryState == kDelivered) h.recordReady = 0;  // the reader is done with the last one
  kernel::DisableInterrupts();
  WaitUntilReady(packetSlot.AsLong());
  h.readerWaiting = 0;
  kernel::EnableInterrupts();
  return Deliver(packet);
}

}  // namespace handoff
