#pragma once
// What the stand-in's own files share and nothing outside the stand-in may use: how it
// stops the machine, the running thread's processor as the binding installs it, and the
// device helper entry that the machine registers.
#include <cstddef>
#include <cstdint>
#include <functional>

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

// An interrupt taken on the running thread: `handler` runs nested, with interrupts
// disabled, and the thread goes on with them enabled again.
void TakeInterruptWith(Cpu& cpu, const std::function<void()>& handler);

// The descriptor a segment register of the thread holds for `selector`, when it holds
// that selector and its table has not changed since the load: the same descriptor a
// read of the table would give (segment_registers.cpp). Null otherwise.
struct Descriptor;
const Descriptor* LoadedDescriptor(Cpu& cpu, std::uint16_t selector);

// Words and long words as memory holds them: low byte first.
inline std::uint16_t LoadWord(const std::byte* b) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[0]) | std::to_integer<unsigned>(b[1]) << 8);
}
inline void StoreWord(std::byte* b, std::uint16_t v) {
  b[0] = static_cast<std::byte>(v & 0xFF);
  b[1] = static_cast<std::byte>(v >> 8);
}
inline void StoreLong(std::byte* b, std::uint32_t v) {
  StoreWord(b, static_cast<std::uint16_t>(v & 0xFFFF));
  StoreWord(b + 2, static_cast<std::uint16_t>(v >> 16));
}

// The device helper entry: the code at the machine's DevHlp entry point (devhlp.cpp).
void DevHlpDispatch(Registers& regs);

}  // namespace platform
