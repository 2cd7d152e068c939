#pragma once
// What the stand-in's own files share and nothing outside the stand-in may use: how it
// stops the machine, the running thread's processor as the binding installs it, and the
// device helper entry that the machine registers.
#include "platform/registers.h"

namespace platform {

struct Cpu;

// Stops the machine with one line on the standard error stream, as the real kernel
// stops the system: for a fault, a call where the kernel forbids it, or a use of the
// stand-in that no caller may make.
[[noreturn]] void Stop(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The running host thread's processor: installed and removed by Machine::Binding, null
// while the thread is not bound.
void SetThisCpu(Cpu* cpu);
Cpu* CurrentCpuOrNull();

// The device helper entry: the code at the machine's DevHlp entry point (devhlp.cpp).
void DevHlpDispatch(Registers& regs);

}  // namespace platform
