// The device helper entry: the kernel services a driver calls with its function
// code in DL, failure reported by the carry flag.
//
// A function code the stand-in does not serve (any but DevDone, ProcBlock, ProcRun,
// Lock, VirtToPhys, PhysToUVirt, GetDOSVar and AllocGDTSelector) stops the machine,
// wherever it is called from: a driver that calls a service the stand-in cannot stand
// behind is seen to at once.
//
// Options of served services that the stand-in does not model. Each is answered with
// carry set and AX = 1 ("not supported"), and logged with ServiceCall::supported
// false, never with success:
//   - ProcBlock with a time limit (DI:CX other than FFFF:FFFF), or with DH other than
//     0 (interruptible) and 1 (uninterruptible);
//   - Lock of any type but long-term and waiting (BH 1, BL 0): short-term locks (BH 0),
//     locks that must not wait (BL 1), and every other value of BH or BL;
//   - PhysToUVirt with DH other than 0 (code), 1 (data) and 2 (release);
//   - GetDOSVar of any variable but 1 (the global information segment's selector).
#include "os2/devhlp.h"

#include <array>

#include "platform/cpu.h"
#include "platform/dos_errors.h"
#include "platform/internal.h"
#include "platform/machine.h"
#include "platform/requests.h"

namespace platform {

namespace {

namespace devhlp = os2::devhlp;

using dos::kErrorInvalidFunction;
using dos::kErrorInvalidParameter;
constexpr std::uint16_t kErrorInvalidSelector = 0x1F;

struct Outcome {
  bool failed = false;
  bool zero = false;
  bool supported = true;
};

// One call as its service sees it: the registers, read and written in place, the
// running thread's processor and machine, and the far address the call names (ES:BX
// of DevDone, DS:SI of VirtToPhys; else null), decoded once for the service and the log.
struct Service {
  Registers& r;
  Cpu& cpu;
  Machine& machine;
  FarPtr address;
};

FarPtr AddressOf(const Registers& r) {
  switch (r.Dl()) {
    case devhlp::kDevDone: return FarPtr{r.bx, r.es};
    case devhlp::kVirtToPhys: return FarPtr{r.si, r.ds};
    default: return FarPtr{};
  }
}

Outcome Fail(Registers& r, std::uint16_t code) {
  r.ax = code;
  return {.failed = true};
}

// An option the stand-in does not model: refused, so that a driver that relies on it
// is seen to, rather than given a success the stand-in could not stand behind.
Outcome NotSupported() { return {.failed = true, .supported = false}; }

// Sets the done bit in the packet's status word, after whatever status the driver
// stored there, and wakes the thread waiting for the request.
Outcome DevDone(Service& s) {
  const FarPtr packet = s.address;
  // The packet's head up to its status word in one access, so that a packet address
  // too near the end of its segment faults rather than wrapping.
  std::byte* head = Access(packet, request::kStatus + 2, AccessKind::Write);
  head[request::kStatus + 1] |= std::byte{request::kDone >> 8};
  s.machine.ProcRun(RequestEvent(packet));
  return {};
}

Outcome ProcBlock(Service& s) {
  Registers& r = s.r;
  const bool noTimeLimit = r.di == os2::proc_block::kNoTimeLimit && r.cx == os2::proc_block::kNoTimeLimit;
  const bool known = r.Dh() == os2::proc_block::kInterruptible || r.Dh() == os2::proc_block::kUninterruptible;
  if (!noTimeLimit || !known) return NotSupported();
  const bool interruptible = r.Dh() == os2::proc_block::kInterruptible;
  s.cpu.interruptFlag = true;  // the kernel sleeps with interrupts enabled, and returns with them so
  const bool interrupted = s.machine.ProcBlock(s.cpu, r.AxBx(), interruptible);
  r.ax = 0;
  // Interrupted: carry set, zero clear. Woken by ProcRun: carry clear.
  return {.failed = interrupted, .zero = false};
}

Outcome ProcRun(Service& s) {
  s.r.ax = static_cast<std::uint16_t>(s.machine.ProcRun(s.r.AxBx()));
  return {};
}

Outcome Lock(Service& s) {
  Registers& r = s.r;
  const bool longTermWaiting = r.Bh() == os2::lock::kLongTerm && r.Bl() == os2::lock::kWait;
  if (!longTermWaiting) return NotSupported();
  const std::uint16_t selector = r.ax;
  if (!CurrentDescriptor(selector)) return Fail(r, kErrorInvalidSelector);
  r.SetAxBx(s.machine.LockSegment(selector));
  return {};
}

Outcome VirtToPhys(Service& s) {
  const std::optional<Descriptor> d = CurrentDescriptor(s.address.selector);
  if (!d || s.address.offset > d->limit || d->type == SegmentType::System) return Fail(s.r, kErrorInvalidSelector);
  s.r.SetAxBx(d->physical + s.address.offset);
  return {};
}

Outcome PhysToUVirt(Service& s) {
  Registers& r = s.r;
  switch (r.Dh()) {
    case os2::phys_to_uvirt::kCode:
    case os2::phys_to_uvirt::kData: {
      const std::uint32_t length = r.cx == 0 ? 65536 : r.cx;
      const SegmentType type = r.Dh() == os2::phys_to_uvirt::kData ? SegmentType::DataReadWrite
                                                                   : SegmentType::CodeExecuteRead;
      const std::uint16_t sel = s.machine.MapPhysical(r.AxBx(), length,
                                                      {.type = type, .dpl = 3, .rpl = 3, .ldt = s.cpu.process});
      if (sel == 0) return Fail(r, kErrorInvalidParameter);
      r.es = sel;
      r.bx = 0;
      return {};
    }
    case os2::phys_to_uvirt::kRelease: {
      // Only a selector that PhysToUVirt made, in this process's LDT, can be released.
      const std::optional<Descriptor> d = s.machine.DescriptorOf(r.ax, s.cpu.process);
      if (!d || SelectorTable(r.ax) != Table::Ldt || d->ownsMemory) return Fail(r, 0xFFFF);
      s.machine.FreeSegment(r.ax, s.cpu.process);
      r.ax = 0;
      return {};
    }
    default: return NotSupported();
  }
}

Outcome GetDOSVar(Service& s) {
  if (s.r.Al() != os2::dos_var::kGlobalInfoSelector) return NotSupported();
  s.machine.RefreshClock();
  s.r.ax = s.machine.DosVariablesSelector();
  s.r.bx = 0;
  return {};
}

Outcome AllocGDTSelector(Service& s) {
  Registers& r = s.r;
  const std::uint16_t count = r.cx;
  if (count == 0) return Fail(r, kErrorInvalidParameter);
  // The whole array checked before any selector is taken, then filled a word at a time.
  const FarPtr array{r.di, r.es};
  Access(array, std::uint32_t{count} * 2, AccessKind::Write);
  for (std::uint16_t i = 0; i < count; ++i) {
    // A reserved selector describes no memory until the driver builds it.
    const std::uint16_t sel = s.machine.AllocSegment({.size = 1, .type = SegmentType::System});
    if (sel == 0) return Fail(r, dos::kErrorNotEnoughMemory);  // the GDT is full
    std::byte word[2];
    StoreWord(word, sel);
    Move(FarPtr{static_cast<std::uint16_t>(array.offset + 2 * i), array.selector}, word, 2, AccessKind::Write);
  }
  r.ax = 0;
  return {};
}

using Handler = Outcome (*)(Service&);

// The services the stand-in serves: each one's function code, its name, what the kernel
// allows of a call (the contexts, the interrupt flag on entry, the flag it returns
// with), and its work. Task time is the strategy routine's and an IDC call's; interrupt
// time is a hardware interrupt handler's; initialization is the INIT request's. Only
// what can sleep or must reach the current process's LDT is refused at interrupt time;
// what needs the current process is refused at initialization when the kernel gives
// none there; GDT selectors are reserved only while the driver initializes.
//
// The flag: every service may be called with interrupts either way and returns with
// the flag as the caller had it, but ProcBlock. Between the test that decides to sleep
// and the sleep, a wake-up at interrupt time would be lost, so it must be entered with
// interrupts disabled; it sleeps with them enabled and returns so, and a caller that
// wants them disabled again disables them itself.
struct ServiceRow {
  std::uint8_t function;  // DL
  const char* name;
  ServiceRules rules;
  Handler work;
};

constexpr unsigned kTask = static_cast<unsigned>(Context::Task);
constexpr unsigned kInit = static_cast<unsigned>(Context::Init);

constexpr std::array kServices{
    // clang-format off
    //         function                     name                contexts                                            entry flag          returns with
    ServiceRow{devhlp::kDevDone,          "DevDone",          {Context::Task | Context::Interrupt,                EntryFlag::Either,   ReturnFlag::AsCalled}, DevDone},
    ServiceRow{devhlp::kProcBlock,        "ProcBlock",        {kTask,                                             EntryFlag::Disabled, ReturnFlag::Enabled},  ProcBlock},
    ServiceRow{devhlp::kProcRun,          "ProcRun",          {Context::Task | Context::Interrupt,                EntryFlag::Either,   ReturnFlag::AsCalled}, ProcRun},
    ServiceRow{devhlp::kLock,             "Lock",             {Context::Task | Context::Init,                     EntryFlag::Either,   ReturnFlag::AsCalled}, Lock},
    ServiceRow{devhlp::kVirtToPhys,       "VirtToPhys",       {Context::Task | Context::Init,                     EntryFlag::Either,   ReturnFlag::AsCalled}, VirtToPhys},
    ServiceRow{devhlp::kPhysToUVirt,      "PhysToUVirt",      {Context::Task | Context::Init,                     EntryFlag::Either,   ReturnFlag::AsCalled}, PhysToUVirt},
    ServiceRow{devhlp::kGetDOSVar,        "GetDOSVar",        {Context::Task | Context::Init | Context::Interrupt, EntryFlag::Either,   ReturnFlag::AsCalled}, GetDOSVar},
    ServiceRow{devhlp::kAllocGDTSelector, "AllocGDTSelector", {kInit,                                             EntryFlag::Either,   ReturnFlag::AsCalled}, AllocGDTSelector},
    // clang-format on
};

const ServiceRow* Find(std::uint8_t function) {
  for (const ServiceRow& row : kServices) {
    if (row.function == function) return &row;
  }
  return nullptr;
}

}  // namespace

const char* ServiceName(std::uint8_t function) {
  const ServiceRow* row = Find(function);
  return row == nullptr ? nullptr : row->name;
}

// Every service's prologue and epilogue: a function code the stand-in does not serve
// stops the machine; ServiceFrame checks the context and the flag, which stops it for a
// call the kernel does not allow, and opens the windows of entry and exit; then the
// decoded call, the flags set from the outcome, and the log.
void DevHlpDispatch(Registers& r) {
  const ServiceRow* row = Find(r.Dl());
  if (row == nullptr) {
    Stop("device helper function %02Xh called %s: no such service is served", r.Dl(), ContextName(CurrentContext()));
  }
  const ServiceFrame frame(row->name, row->rules);
  Cpu& cpu = ThisCpu();
  Service s{r, cpu, *cpu.machine, AddressOf(r)};
  ServiceCall call;
  call.function = r.Dl();
  call.subfunction = r.Dh();
  call.atInterrupt = CurrentContext() == Context::Interrupt;
  call.in = r;
  call.address = s.address;
  const Outcome o = row->work(s);
  if (!o.supported) r.ax = kErrorInvalidFunction;
  r.flags = static_cast<std::uint16_t>(r.flags & ~(kCarryFlag | kZeroFlag));
  if (o.failed || !o.supported) r.flags |= kCarryFlag;
  if (o.zero) r.flags |= kZeroFlag;
  call.failed = o.failed || !o.supported;
  call.supported = o.supported;
  call.out = r;
  s.machine.LogService(call);
}

}  // namespace platform
