#pragma once
// One stand-in machine for a whole fuzzing run: booted once (the driver loaded and its
// INIT request sent), with the fuzzer's thread bound to it as a calling driver's
// thread. Booting costs far more than a call, so the targets keep the machine and
// put it back to rest between inputs: each input's segments are freed, and whatever
// the input left with the driver is taken away by the driver's own requests. What the
// machine holds at rest is recorded once and checked after every input, so that no
// input can leave anything behind that the next one would find.
#include <cstddef>
#include <cstdint>

#include "host/booted_machine.h"
#include "platform/machine.h"

namespace fuzzing {

[[noreturn]] void Broken(const char* target, const char* what);

class BootedMachine : public host::BootedMachine {
 public:
  explicit BootedMachine(const char* target);

  // Takes what the machine holds now as its state at rest, the LDT of `process` (a
  // reading process of the target's) among it.
  void RecordRest(const platform::Process* process = nullptr);
  // Stops the run when the machine holds other than it did at rest: selectors of the
  // GDT or of that LDT, physical blocks, segment locks; or when the calling thread is
  // left inside the kernel or with interrupts disabled.
  void CheckAtRest();

 private:
  struct Rest {
    std::uint16_t gdt = 0;
    std::uint16_t ldt = 0;
    std::size_t blocks = 0;
    std::size_t locks = 0;
  };
  Rest Now();

  const char* target_;
  const platform::Process* process_ = nullptr;
  Rest rest_;
};

}  // namespace fuzzing
