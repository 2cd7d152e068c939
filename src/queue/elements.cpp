#include "queue/elements.h"

#include "platform/process_services.h"
#include "queue/identity.h"
#include "queue/record_fields.h"
#include "queue/stack_locals.h"
#include "support/far_memory.h"

namespace queue {

namespace {

struct Taken {
  std::uint16_t rc = 0;
  std::uint16_t request = 0;
};

// The first element, waiting for one.
Taken ReadFirst(FarPtr record, FarPtr length, FarPtr address) {
  StackLocals locals(6);
  const FarPtr result = locals.At(0);  // the writer's process id, then its request code
  const FarPtr priority = locals.At(4);
  Taken t;
  t.rc = platform::DosReadQueue(QueueHandleOf(record), result, length, address, 0, platform::kQueueWait, priority,
                                SemaphoreHandleOf(record));
  if (t.rc == platform::dos::kNoError) t.request = support::FarWord(FieldOf(result, 2));
  return t;
}

}  // namespace

int WriteElement(FarPtr record, std::uint8_t priority, std::uint16_t request, std::uint16_t length,
                 std::uint32_t address) {
  return platform::DosWriteQueue(QueueHandleOf(record), request, length, address, priority) == platform::dos::kNoError
             ? 1
             : 0;
}

int SendCopy(FarPtr record, std::uint8_t priority, std::uint16_t request, std::uint16_t size, FarPtr data) {
  StackLocals locals(4);
  const FarPtr own = locals.At(0);
  const FarPtr given = locals.At(2);
  if (platform::DosAllocSeg(size, own, platform::kSegGiveable) != platform::dos::kNoError) return 0;
  const std::uint16_t selector = support::FarWord(own);
  support::FarCopy(FarPtr{0, selector}, data, size);
  // The queue's owner sending to itself is its own receiver: DosGiveSeg would hand back
  // this same selector, and freeing it here would leave the element naming nothing. The
  // element names it instead, and ReceiveCopy frees it.
  const std::uint32_t self = OwnProcessId();  // 0 when the kernel will not say: no process's id
  if (self != 0 && OwnerOf(record) == self) {
    const int written = WriteElement(record, priority, request, size, selector);
    if (written == 0) platform::DosFreeSeg(selector);
    return written;
  }
  if (platform::DosGiveSeg(selector, OwnerOf(record), given) != platform::dos::kNoError) {
    platform::DosFreeSeg(selector);
    return 0;
  }
  const int written = WriteElement(record, priority, request, size, support::FarWord(given));
  platform::DosFreeSeg(selector);
  return written;
}

std::uint16_t ReadElement(FarPtr record, FarPtr length, FarPtr address) {
  return ReadFirst(record, length, address).request;
}

std::uint16_t ReceiveCopy(FarPtr record, FarPtr length, FarPtr destination) {
  StackLocals locals(4);
  const FarPtr address = locals.At(0);
  const Taken t = ReadFirst(record, length, address);
  if (t.rc != platform::dos::kNoError) return 0;
  const std::uint16_t selector = support::FarWord(address);  // the low word
  const std::uint16_t count = support::FarWord(length);
  const FarPtr source{0, selector};
  // An element that SendCopy did not write may name any selector, or none.
  const std::uint32_t reach = support::ReachableLength(source);
  if (reach == 0 || reach < count) return 0;
  support::FarCopy(destination, source, count);
  platform::DosFreeSeg(selector);
  return t.request;
}

std::uint16_t PeekChannel(FarPtr record) {
  StackLocals locals(14);
  const FarPtr result = locals.At(0);
  const FarPtr length = locals.At(4);
  const FarPtr address = locals.At(6);
  const FarPtr elementCode = locals.At(10);
  const FarPtr priority = locals.At(12);
  support::StoreFarWord(elementCode, 0);  // from the first element
  return platform::DosPeekQueue(QueueHandleOf(record), result, length, address, elementCode, platform::kQueueNoWait,
                                priority, SemaphoreHandleOf(record));
}

int ChannelEmpty(FarPtr record) { return PeekChannel(record) == platform::dos::kErrorQueEmpty ? 1 : 0; }

}  // namespace queue
