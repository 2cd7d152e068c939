#pragma once
// Interrupt disable and enable: the processor's flag operations.
namespace kernel {

void DisableInterrupts();
void EnableInterrupts();

// Disables interrupts and answers whether they were enabled, for RestoreInterrupts
// to put back: for a masked section that must leave the flag as it found it.
bool SaveAndDisableInterrupts();
void RestoreInterrupts(bool enabled);

}  // namespace kernel
