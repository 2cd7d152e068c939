#include "kernel/entry.h"

#include "platform/cpu.h"
#include "platform/machine.h"
#include "support/far_memory.h"

namespace kernel {

StackArgument::StackArgument(support::FarPtr value) {
  platform::Cpu& cpu = platform::ThisCpu();
  cpu.Push(value.selector);
  cpu.Push(value.offset);
  slot_ = support::FarPtr{cpu.sp, cpu.stackSelector};
}

StackArgument::~StackArgument() {
  platform::Cpu& cpu = platform::ThisCpu();
  cpu.Pop();
  cpu.Pop();
}

support::FarPtr ArgumentAt(support::FarPtr slot) { return support::FarPointer(slot); }

}  // namespace kernel
