#include "queue/identity.h"

#include "platform/process_services.h"
#include "queue/stack_locals.h"
#include "support/far_memory.h"

namespace queue {

namespace {

// The word at `offset` of the caller's process information: 0 its process, 2 its thread.
std::uint32_t PidInfoWord(std::uint16_t offset) {
  StackLocals locals(6);
  if (platform::DosGetPID(locals.At(0)) != platform::dos::kNoError) return 0;
  return support::FarWord(locals.At(offset));
}

}  // namespace

std::uint32_t OwnProcessId() { return PidInfoWord(0); }
std::uint32_t OwnThreadId() { return PidInfoWord(2); }

}  // namespace queue
