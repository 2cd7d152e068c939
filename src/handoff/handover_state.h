#pragma once
// The words through which the report entry and the read handler pass the one record.
#include <cstddef>
#include <cstdint>

#include "support/data_segment.h"
#include "support/shared_word.h"

namespace handoff {

inline constexpr std::uint16_t kNoDeliveryYet = 0x30;
inline constexpr std::uint16_t kDelivered = 1;

struct HandoverState {
  support::SharedWord<std::uint16_t> submitBusy;     // 1 while a submission runs
  support::SharedWord<std::uint16_t> recordReady;    // 1 from an accepted submission until the reader releases it
  support::SharedWord<std::uint16_t> readerWaiting;  // 1 while the reading thread is blocked in a read
  support::SharedWord<std::uint16_t> deliveryState;  // 0x30 until the first delivery, then 1
  support::SharedWord<std::uint32_t> readerEvent;    // the event the blocked read sleeps on
};
static_assert(offsetof(HandoverState, submitBusy) == 0 && offsetof(HandoverState, recordReady) == 2);
static_assert(offsetof(HandoverState, readerWaiting) == 4 && offsetof(HandoverState, deliveryState) == 6);
static_assert(offsetof(HandoverState, readerEvent) == 8 && sizeof(HandoverState) == 12);

inline HandoverState& Handover() { return support::InDataSegment<HandoverState, support::layout::kHandoverState>(); }

// The starting values: Free, with no record delivered.
void ResetHandover();

}  // namespace handoff
