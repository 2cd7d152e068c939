#pragma once
// What the running thread's processor does: descriptor checks, memory access
// through a far pointer, the interrupt flag, far calls and interrupt windows.
// Every call here acts for the host thread bound to a machine (Machine::Binding).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/descriptor.h"
#include "platform/far_ptr.h"
#include "platform/registers.h"

namespace platform {

struct Cpu;
class Machine;

Cpu& ThisCpu();
Machine& ThisMachine();
bool IsBound();

// The descriptor a selector names for the running thread: the GDT, or its process's
// LDT for TI = 1, as a copy. None for the null selector, one beyond its table or an
// empty slot.
std::optional<Descriptor> CurrentDescriptor(std::uint16_t selector);

// VERR, VERW and LSL at privilege level 0. They never fault.
bool VerifyRead(std::uint16_t selector);
bool VerifyWrite(std::uint16_t selector);
std::optional<std::uint16_t> SegmentLimit(std::uint16_t selector);

enum class AccessKind { Read, Write };
// The host bytes of `count` bytes at a far pointer, for a read or a write. A null or
// absent selector, a type that forbids the access, a privilege mismatch, or a range
// beyond the limit is a general protection fault: the machine stops.
std::byte* Access(FarPtr p, std::uint32_t count, AccessKind kind);
// The same read for the stand-in's own work on a thread: no interrupt window.
std::byte* ReadQuietly(FarPtr p, std::uint32_t count);
// `count` bytes at a far pointer moved to or from `host` as the processor moves them:
// the whole range checked at once (a range beyond the limit faults before any byte
// moves), then a word at a time, each after a window of its own (WindowSpan).
void Move(FarPtr p, std::byte* host, std::uint32_t count, AccessKind kind);
// The walk of such a move for any access: `access(p, count, kind)` answers the host
// bytes of a checked access (Access here; the driver's accesses through a segment
// register in support/far_access.h).
template <typename AccessFn>
void MoveInWords(FarPtr p, void* host, std::uint32_t count, AccessKind kind, AccessFn access);

// The most bytes that one access of a long copy or a value moves between two interrupt
// windows while an interrupt could be taken: a word. The 16-bit processor moves a word
// per step of a string move or of a 32-bit value's two moves, and can take an interrupt
// between any two steps, so a handler may see, and change, state half moved.
inline constexpr std::uint32_t kBytesPerWindow = 2;
// How many of the `count` bytes still to move the next access may move before the next
// window: kBytesPerWindow while interrupts are enabled and an interrupt is armed on this
// thread or the thread runs on one processor, else all of them, since no window could
// take one. Each piece is still a
// checked access after a window, so a handler that frees or changes a segment between
// two pieces makes the next one fault.
std::uint32_t WindowSpan(std::uint32_t count);

template <typename AccessFn>
void MoveInWords(FarPtr p, void* host, std::uint32_t count, AccessKind kind, AccessFn access) {
  auto* h = static_cast<unsigned char*>(host);
  auto* at = reinterpret_cast<unsigned char*>(access(p, count, kind));
  std::uint32_t done = 0;
  std::uint32_t piece = WindowSpan(count);
  for (;;) {
    if (kind == AccessKind::Read) {
      std::memcpy(h + done, at, piece);
    } else {
      std::memcpy(at, h + done, piece);
    }
    done += piece;
    if (done >= count) return;
    // The piece is fixed before its access, whose window may take an interrupt and so
    // change what WindowSpan answers: what moves is what the access checked. Within the
    // limit, which the first access checked: the offset cannot wrap.
    piece = WindowSpan(count - done);
    at = reinterpret_cast<unsigned char*>(
        access(FarPtr{static_cast<std::uint16_t>(p.offset + done), p.selector}, piece, kind));
  }
}

[[noreturn]] void Fault(const char* what, FarPtr at, std::uint32_t count);

// Where the running thread is: in a process's own code, in the kernel or a driver at
// task time, in the driver's INIT request, or in an interrupt handler. The values are
// bits, so that a service can name every context it allows.
enum class Context : unsigned { Application = 1, Task = 2, Init = 4, Interrupt = 8 };
constexpr unsigned operator|(Context a, Context b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); }
constexpr unsigned operator|(unsigned a, Context b) { return a | static_cast<unsigned>(b); }
Context CurrentContext();
const char* ContextName(Context c);
// A service called outside the contexts it allows stops the machine with one line,
// as the real kernel stops the system.
void RequireContext(const char* service, unsigned allowed);

// The interrupt flag a service accepts on entry, and the one it returns with.
enum class EntryFlag { Either, Enabled, Disabled };
enum class ReturnFlag { AsCalled, Enabled };
const char* EntryFlagName(EntryFlag f);

// What the kernel allows of a call of one service: the contexts it may be called in and
// the interrupt flag on the way in and out.
struct ServiceRules {
  unsigned contexts;
  EntryFlag entry;
  ReturnFlag returns;
};

// Every service's prologue and epilogue, device helper and process service alike. On
// entry: the context and the flag checked (a call that breaks either stops the machine
// with one line), then an interrupt window. On exit: the flag set as the service
// returns it, then a window.
class ServiceFrame {
 public:
  ServiceFrame(const char* service, const ServiceRules& rules);
  ~ServiceFrame();
  ServiceFrame(const ServiceFrame&) = delete;
  ServiceFrame& operator=(const ServiceFrame&) = delete;

 private:
  ReturnFlag returns_;
  bool calledWith_;
};

// The interrupt flag. Enabling it opens an interrupt window.
bool InterruptsEnabled();
void DisableInterrupts();
void EnableInterrupts();
void SetInterruptFlag(bool enabled);

// A point where an interrupt may be taken: when one is armed on this thread and
// interrupts are enabled, its countdown runs down and at zero the handler runs,
// nested, with interrupts disabled, as an interrupt handler would.
void InterruptWindow();
// Arms an interrupt on the running thread for its `window`-th window from now (1 = next).
void ArmInterrupt(unsigned window, std::function<void()> handler);
bool InterruptArmed();
void DisarmInterrupt();

// A far call from the running thread: pushes the return address on its stack, runs
// the code at `target` with `regs` (SS:SP set to the thread's stack), pops it.
void FarCall(FarPtr target, Registers& regs);

}  // namespace platform
