#include "kernel/interrupts.h"

#include "platform/cpu.h"

namespace kernel {

void DisableInterrupts() { platform::DisableInterrupts(); }
void EnableInterrupts() { platform::EnableInterrupts(); }

bool SaveAndDisableInterrupts() {
  const bool enabled = platform::InterruptsEnabled();
  platform::DisableInterrupts();
  return enabled;
}

void RestoreInterrupts(bool enabled) { platform::SetInterruptFlag(enabled); }

}  // namespace kernel
