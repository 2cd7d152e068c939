#include "queue/channel.h"

#include <cstddef>
#include <string_view>

#include "platform/process_services.h"
#include "queue/record_fields.h"
#include "queue/stack_locals.h"
#include "support/far_memory.h"

namespace queue {

namespace {

constexpr std::uint16_t kNonExclusive = 1;
constexpr std::uint16_t kPidInfoSize = 6;

// prefix, the channel name, suffix and a NUL, at `to`.
void BuildName(FarPtr to, std::string_view prefix, FarPtr name, std::uint16_t length, std::string_view suffix) {
  const auto p = static_cast<std::uint16_t>(prefix.size());
  const auto s = static_cast<std::uint16_t>(suffix.size());
  support::CopyToFar(to, prefix.data(), p);
  support::FarCopy(FieldOf(to, p), name, length);
  support::CopyToFar(FieldOf(to, p + length), suffix.data(), s);
  StoreByte(FieldOf(to, p + length + s), 0);
}

bool Create(FarPtr record, FarPtr name, std::uint16_t length) {
  const FarPtr queueHandle = FieldOf(record, offsetof(QueueChannel, queueHandle));
  const FarPtr queueName = FieldOf(record, offsetof(QueueChannel, queueName));
  if (platform::DosCreateQueue(queueHandle, platform::kQueueFifo, queueName) != 0) return false;
  StackLocals locals(kNameBuffer + kPidInfoSize);
  const FarPtr semaphoreName = locals.At(0);
  const FarPtr pidInfo = locals.At(kNameBuffer);
  BuildName(semaphoreName, kSemaphorePrefix, name, length, kSemaphoreSuffix);
  const FarPtr semaphoreHandle = FieldOf(record, offsetof(QueueChannel, semaphoreHandle));
  if (platform::DosCreateSem(kNonExclusive, semaphoreHandle, semaphoreName) != 0) {
    platform::DosCloseQueue(QueueHandleOf(record));
    return false;
  }
  if (platform::DosGetPID(pidInfo) != 0) {  // a failed call fails the open, so undo both
    platform::DosCloseSem(SemaphoreHandleOf(record));
    platform::DosCloseQueue(QueueHandleOf(record));
    return false;
  }
  support::StoreFarWord(FieldOf(record, offsetof(QueueChannel, ownerPid)), support::FarWord(pidInfo));
  StoreByte(FieldOf(record, offsetof(QueueChannel, created)), 1);
  return true;
}

bool Open(FarPtr record, FarPtr name, std::uint16_t length) {
  if (platform::DosOpenQueue(FieldOf(record, offsetof(QueueChannel, ownerPid)),
                             FieldOf(record, offsetof(QueueChannel, queueHandle)),
                             FieldOf(record, offsetof(QueueChannel, queueName))) != 0)
    return false;
  StackLocals locals(kNameBuffer);
  const FarPtr semaphoreName = locals.At(0);
  BuildName(semaphoreName, kSemaphorePrefix, name, length, kSemaphoreSuffix);
  if (platform::DosOpenSem(FieldOf(record, offsetof(QueueChannel, semaphoreHandle)), semaphoreName) != 0) {
    platform::DosCloseQueue(QueueHandleOf(record));
    return false;
  }
  return true;
}

}  // namespace

FarPtr OpenChannel(FarPtr record, FarPtr name, std::uint16_t create) {
  // The name is measured first, so that a refusal has nothing to undo.
  const std::uint16_t length = support::StringLength(name);
  const bool terminated = length < support::ReachableLength(name);
  if (length == 0 || length > kMaxChannelName || !terminated) return support::kNullFar;

  const bool allocate = record.IsNull();
  if (allocate) {
    // A segment of the process's own, not giveable: the record never leaves it.
    StackLocals locals(2);
    if (platform::DosAllocSeg(sizeof(QueueChannel), locals.At(0), 0) != 0) return support::kNullFar;
    record = FarPtr{0, support::FarWord(locals.At(0))};
  }
  StoreByte(FieldOf(record, offsetof(QueueChannel, allocated)), allocate ? 1 : 0);
  BuildName(FieldOf(record, offsetof(QueueChannel, queueName)), kQueuePrefix, name, length, kQueueSuffix);

  if (!(create != 0 ? Create(record, name, length) : Open(record, name, length))) {
    if (allocate) platform::DosFreeSeg(record.selector);
    return support::kNullFar;
  }
  return record;
}

void CloseChannel(FarPtr record) {
  if (record.IsNull()) return;
  platform::DosCloseQueue(QueueHandleOf(record));
  platform::DosCloseSem(SemaphoreHandleOf(record));
  if (AllocatedFlagOf(record) == 1) platform::DosFreeSeg(record.selector);
}

}  // namespace queue
