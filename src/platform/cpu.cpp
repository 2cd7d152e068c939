#include "platform/cpu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/internal.h"
#include "platform/machine.h"
#include "platform/one_processor.h"
#include "platform/stack_use.h"

namespace platform {

namespace {
thread_local Cpu* tCpu = nullptr;
}

void SetThisCpu(Cpu* cpu) { tCpu = cpu; }
Cpu* CurrentCpuOrNull() { return tCpu; }

// The line goes out in one write, so that another thread's output cannot split it.
void Stop(const char* format, ...) {
  char what[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  char line[560];
  std::snprintf(line, sizeof line, "qordd stand-in: %s", what);
  if (tCpu != nullptr && tCpu->machine != nullptr) tCpu->machine->Stopping(*tCpu, line);
  std::fprintf(stderr, "%s\n", line);
  std::abort();
}

Cpu& ThisCpu() {
  if (tCpu == nullptr) Stop("a thread not bound to a machine used the processor");
  return *tCpu;
}

Machine& ThisMachine() { return *ThisCpu().machine; }
bool IsBound() { return tCpu != nullptr; }

void Fault(const char* what, FarPtr at, std::uint32_t count) {
  Stop("general protection fault: %s of %u bytes at %04X:%04X", what, count, at.selector, at.offset);
}

Context CurrentContext() {
  const Cpu& cpu = ThisCpu();
  if (cpu.interruptDepth > 0) return Context::Interrupt;
  if (cpu.kernelDepth == 0) return Context::Application;
  return cpu.servingInit ? Context::Init : Context::Task;
}

const char* ContextName(Context c) {
  switch (c) {
    case Context::Application: return "in a process's own code";
    case Context::Task: return "at task time";
    case Context::Init: return "at initialization";
    case Context::Interrupt: return "at interrupt time";
  }
  return "in no known context";
}

void RequireContext(const char* service, unsigned allowed) {
  const Context now = CurrentContext();
  if ((allowed & static_cast<unsigned>(now)) != 0) return;
  Stop("%s called %s, where the kernel does not allow it", service, ContextName(now));
}

const char* EntryFlagName(EntryFlag f) {
  switch (f) {
    case EntryFlag::Either: return "either way";
    case EntryFlag::Enabled: return "with interrupts enabled";
    case EntryFlag::Disabled: return "with interrupts disabled";
  }
  return "in no known way";
}

ServiceFrame::ServiceFrame(const char* service, const ServiceRules& rules) : returns_(rules.returns) {
  RequireContext(service, rules.contexts);
  calledWith_ = ThisCpu().interruptFlag;
  const bool accepted = rules.entry == EntryFlag::Either || calledWith_ == (rules.entry == EntryFlag::Enabled);
  if (!accepted) {
    Stop("%s entered with interrupts %s; it must be entered %s", service, calledWith_ ? "enabled" : "disabled",
         EntryFlagName(rules.entry));
  }
  InterruptWindow();
}

ServiceFrame::~ServiceFrame() {
  ThisCpu().interruptFlag = returns_ == ReturnFlag::Enabled || calledWith_;
  InterruptWindow();
}

std::optional<Descriptor> CurrentDescriptor(std::uint16_t selector) {
  InterruptWindow();
  Cpu& cpu = ThisCpu();
  return cpu.machine->DescriptorFor(selector, cpu);
}

namespace {

// A lookup as a processor makes it: an interrupt may be taken before it. While a
// segment register holds the selector and its table has not changed, the table holds
// what the register loaded, so that copy answers; else the thread's cache does.
[[gnu::always_inline]] inline const Descriptor* LookUp(std::uint16_t selector) {
  InterruptWindow();
  Cpu& cpu = ThisCpu();
  if (const Descriptor* loaded = LoadedDescriptor(cpu, selector)) return loaded;
  return cpu.machine->CachedDescriptorFor(selector, cpu);
}

}  // namespace

bool VerifyRead(std::uint16_t selector) { return ReadCheck(LookUp(selector), selector); }
bool VerifyWrite(std::uint16_t selector) { return WriteCheck(LookUp(selector), selector); }
std::optional<std::uint16_t> SegmentLimit(std::uint16_t selector) { return LoadLimit(LookUp(selector), selector); }

namespace {

// The access itself, without an interrupt window: for the stand-in's own reads on a
// thread (the loader's look at the arguments it pushed) and for Push and Pop, which
// open their window before the stack pointer moves.
std::byte* AccessQuietly(FarPtr p, std::uint32_t count, AccessKind kind) {
  Cpu& cpu = ThisCpu();
  const Descriptor* d = cpu.machine->CachedDescriptorFor(p.selector, cpu);
  const bool allowed = kind == AccessKind::Read ? ReadCheck(d, p.selector) : WriteCheck(d, p.selector);
  const char* what = kind == AccessKind::Read ? "read" : "write";
  if (!allowed) Fault(what, p, count);
  if (count == 0) return d->base + p.offset;
  // The last byte touched must lie within the limit; computed so that it cannot wrap.
  if (std::uint32_t{p.offset} + count - 1 > d->limit) Fault(what, p, count);
  return d->base + p.offset;
}

}  // namespace

std::byte* Access(FarPtr p, std::uint32_t count, AccessKind kind) {
  InterruptWindow();
  return AccessQuietly(p, count, kind);
}

std::byte* ReadQuietly(FarPtr p, std::uint32_t count) { return AccessQuietly(p, count, AccessKind::Read); }

void Move(FarPtr p, std::byte* host, std::uint32_t count, AccessKind kind) {
  MoveInWords(p, host, count, kind, Access);
}

bool InterruptsEnabled() { return ThisCpu().interruptFlag; }
// Each flag operation is an instruction: an interrupt can be taken before it while
// interrupts are enabled, and after it once it has enabled them.
void DisableInterrupts() {
  InterruptWindow();
  ThisCpu().interruptFlag = false;
}
void EnableInterrupts() {
  InterruptWindow();
  ThisCpu().interruptFlag = true;
  InterruptWindow();
}
void SetInterruptFlag(bool enabled) {
  InterruptWindow();
  ThisCpu().interruptFlag = enabled;
  InterruptWindow();
}

namespace {

// A measurement's end: the use it saw, kept as the thread's deepest in its context. With
// only the stack's end guarded a measurement sees nothing unless it overflowed, and
// there is nothing to keep.
std::uint32_t FinishMeasure(Cpu& cpu, StackMeasure& measure, std::uint32_t StackUse::*context) {
  const std::uint32_t used = measure.Finish();
  if (used != 0) cpu.machine->RecordStackUse(cpu, context, used);
  return used;
}

}  // namespace

// The interrupt taken: its handler runs nested, with interrupts disabled.
//
// The handler runs on the interrupt stack: its depth counts from the interrupted point,
// and one deeper than the interrupt stack overflows it, which on the real machine
// overwrites whatever lies below and stops the system.
[[gnu::noinline]] void TakeInterruptWith(Cpu& cpu, const std::function<void()>& handler) {
  StackMeasure measure(cpu, static_cast<std::byte*>(__builtin_frame_address(0)), kInterruptStackBytes);
  cpu.interruptFlag = false;
  ++cpu.interruptDepth;
  // The handler keeps the segment registers of the code it interrupted, as a handler
  // saves those it uses. They come back as they were loaded: one whose segment the
  // handler freed or changed faults at the next access through it.
  SegmentRegisterState interrupted[Cpu::kSegmentRegisters];
  std::copy(std::begin(cpu.segments), std::end(cpu.segments), interrupted);
  handler();
  std::copy(std::begin(interrupted), std::end(interrupted), cpu.segments);
  --cpu.interruptDepth;
  cpu.interruptFlag = true;  // the return from the interrupt restores the flag it found
  const std::uint32_t used = FinishMeasure(cpu, measure, &StackUse::interrupt);
  if (used > kInterruptStackBytes) {
    Stop("interrupt stack overflow: the handler used %u bytes of the %u-byte interrupt stack", used,
         kInterruptStackBytes);
  }
}

namespace {

// A far call into the driver from outside it (the kernel's strategy and IDC calls):
// its depth counts from the call, on the thread's kernel stack. Its own calls to the
// kernel run inside the measurement.
[[gnu::noinline]] void MeasuredCall(Cpu& cpu, EntryRoutine routine, Registers& regs) {
  const Context context = CurrentContext();
  StackMeasure measure(cpu, static_cast<std::byte*>(__builtin_frame_address(0)), kKernelStackBytes);
  routine(regs);
  const std::uint32_t used = FinishMeasure(cpu, measure, context == Context::Init ? &StackUse::init : &StackUse::task);
  if (used > kKernelStackBytes) {
    Stop("kernel stack overflow: the driver used %u bytes of the %u-byte kernel stack %s", used, kKernelStackBytes,
         ContextName(context));
  }
}

// The armed interrupt, apart from InterruptWindow so that the window, made before every
// access, stays a test and a return.
[[gnu::noinline]] void TakeArmedInterrupt(Cpu& cpu) {
  const auto handler = std::move(cpu.pendingInterrupt);
  cpu.pendingInterrupt = nullptr;
  TakeInterruptWith(cpu, handler);
}

// On one processor every window is also where the scheduler may choose.
[[gnu::noinline]] void ScheduledWindow(Cpu& cpu) { cpu.processor->AtWindow(cpu); }

}  // namespace

std::uint32_t WindowSpan(std::uint32_t count) {
  const Cpu* cpu = tCpu;
  // On one processor an interrupt may come at any window where they are enabled.
  if (cpu == nullptr || !(cpu->pendingInterrupt || cpu->processor != nullptr) || !cpu->interruptFlag) return count;
  return std::min(count, kBytesPerWindow);
}

void InterruptWindow() {
  Cpu* cpu = tCpu;
  if (cpu == nullptr) return;
  if (cpu->processor != nullptr) [[unlikely]]
    ScheduledWindow(*cpu);
  if (!cpu->pendingInterrupt || !cpu->interruptFlag) return;
  if (--cpu->interruptCountdown != 0) return;
  TakeArmedInterrupt(*cpu);
}

void ArmInterrupt(unsigned window, std::function<void()> handler) {
  Cpu& cpu = ThisCpu();
  cpu.pendingInterrupt = std::move(handler);
  cpu.interruptCountdown = window == 0 ? 1 : window;
}

bool InterruptArmed() { return static_cast<bool>(ThisCpu().pendingInterrupt); }
void DisarmInterrupt() { ThisCpu().pendingInterrupt = nullptr; }

void FarCall(FarPtr target, Registers& regs) {
  Cpu& cpu = ThisCpu();
  const std::optional<Descriptor> d = cpu.machine->DescriptorFor(target.selector, cpu);
  const bool code = d.has_value() && !IsNullSelector(target.selector) && IsCode(d->type) && target.offset <= d->limit;
  EntryRoutine routine = code ? cpu.machine->FindEntry(target) : nullptr;
  if (routine == nullptr) Fault("far call", target, 0);
  cpu.Push(0);  // the caller's code selector and offset; the stand-in's callers have none
  cpu.Push(0);
  regs.ss = cpu.stackSelector;
  regs.sp = cpu.sp;
  if (cpu.stackMeasure != nullptr) {
    routine(regs);
  } else {
    MeasuredCall(cpu, routine, regs);
  }
  cpu.Pop();
  cpu.Pop();
  regs.ss = cpu.stackSelector;
  regs.sp = cpu.sp;
}

// PUSH and POP are instructions of the thread's: an interrupt may be taken before each.
void Cpu::Push(std::uint16_t word) {
  InterruptWindow();
  if (sp < 2) Fault("stack push", FarPtr{sp, stackSelector}, 2);
  sp = static_cast<std::uint16_t>(sp - 2);
  std::byte* at = AccessQuietly(FarPtr{sp, stackSelector}, 2, AccessKind::Write);
  StoreWord(at, word);
}

std::uint16_t Cpu::Pop() {
  InterruptWindow();
  const std::byte* at = AccessQuietly(FarPtr{sp, stackSelector}, 2, AccessKind::Read);
  const std::uint16_t word = LoadWord(at);
  sp = static_cast<std::uint16_t>(sp + 2);
  return word;
}

}  // namespace platform
