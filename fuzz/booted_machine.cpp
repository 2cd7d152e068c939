#include "fuzz/booted_machine.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void Broken(const char* target, const char* what) {
  std::fprintf(stderr, "%s fuzz: %s\n", target, what);
  std::abort();
}

BootedMachine::BootedMachine(const char* target) : target_(target) {
  if (const char* why = Boot()) Broken(target_, why);
  // Frozen, so that every input's record carries the same date and time.
  machine.SetFixedTime({});
  RecordRest();
}

BootedMachine::Rest BootedMachine::Now() {
  return Rest{.gdt = machine.GdtInUse(),
              .ldt = process_ ? process_->Ldt().InUse() : std::uint16_t{0},
              .blocks = machine.Physical().Blocks(),
              .locks = machine.Locks()};
}

void BootedMachine::RecordRest(const platform::Process* process) {
  process_ = process;
  rest_ = Now();
}

void BootedMachine::CheckAtRest() {
  const Rest now = Now();
  if (now.gdt != rest_.gdt) Broken(target_, "GDT selectors left in use after the input");
  if (now.ldt != rest_.ldt) Broken(target_, "LDT selectors left in use after the input");
  if (now.blocks != rest_.blocks) Broken(target_, "physical memory left placed after the input");
  if (now.locks != rest_.locks) Broken(target_, "segment locks left held after the input");
  const platform::Cpu& cpu = thread.ThisCpu();
  if (!cpu.interruptFlag) Broken(target_, "the calling thread left with interrupts disabled");
  if (cpu.kernelDepth != 0 || cpu.interruptDepth != 0) Broken(target_, "the calling thread left inside the kernel");
}

}  // namespace fuzzing
