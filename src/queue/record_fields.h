#pragma once
// A channel record's fields, reached through the far pointer to the record, as every
// other piece of a caller's memory is.
#include <cstddef>
#include <cstdint>

#include "queue/channel_record.h"
#include "support/far_ptr.h"

namespace queue {

using support::FarPtr;

inline FarPtr FieldOf(FarPtr record, std::size_t offset) {
  return FarPtr{static_cast<std::uint16_t>(record.offset + offset), record.selector};
}

std::uint16_t QueueHandleOf(FarPtr record);
std::uint32_t SemaphoreHandleOf(FarPtr record);
std::uint16_t OwnerOf(FarPtr record);
std::uint8_t AllocatedFlagOf(FarPtr record);

void StoreByte(FarPtr p, std::uint8_t value);

}  // namespace queue
