#include "queue/stack_locals.h"

#include "platform/cpu.h"
#include "platform/machine.h"

namespace queue {

StackLocals::StackLocals(std::uint16_t size) : size_(static_cast<std::uint16_t>((size + 1) & ~1u)) {
  platform::Cpu& cpu = platform::ThisCpu();
  if (cpu.sp < size_) platform::Fault("stack overflow", support::FarPtr{cpu.sp, cpu.stackSelector}, size_);
  cpu.sp = static_cast<std::uint16_t>(cpu.sp - size_);
  base_ = support::FarPtr{cpu.sp, cpu.stackSelector};
}

StackLocals::~StackLocals() {
  platform::Cpu& cpu = platform::ThisCpu();
  cpu.sp = static_cast<std::uint16_t>(cpu.sp + size_);
}

}  // namespace queue
