#include "queue/record_fields.h"

#include "support/far_memory.h"

namespace queue {

std::uint16_t QueueHandleOf(FarPtr record) {
  return support::FarWord(FieldOf(record, offsetof(QueueChannel, queueHandle)));
}

std::uint32_t SemaphoreHandleOf(FarPtr record) {
  return support::FarLong(FieldOf(record, offsetof(QueueChannel, semaphoreHandle)));
}

std::uint16_t OwnerOf(FarPtr record) { return support::FarWord(FieldOf(record, offsetof(QueueChannel, ownerPid))); }

std::uint8_t AllocatedFlagOf(FarPtr record) {
  return support::FarByte(FieldOf(record, offsetof(QueueChannel, allocated)));
}

void StoreByte(FarPtr p, std::uint8_t value) { support::FarFill(p, value, 1); }

}  // namespace queue
