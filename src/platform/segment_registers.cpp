#include "platform/segment_registers.h"

#include "platform/internal.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr const char* kNames[Cpu::kSegmentRegisters] = {"ES", "DS"};

SegmentRegisterState& StateOf(Cpu& cpu, SegmentRegister r) { return cpu.segments[static_cast<std::size_t>(r)]; }
const char* NameOf(SegmentRegister r) { return kNames[static_cast<std::size_t>(r)]; }

// The processor's checks of a load into a data segment register, at privilege level 0.
bool Loadable(const Descriptor* d, std::uint16_t selector) {
  if (d == nullptr) return false;
  if (!IsData(d->type) && d->type != SegmentType::CodeExecuteRead) return false;
  return PrivilegeAllows(*d, selector);
}

// Whether the register holds `selector` with the table still at the load's generation:
// then nothing in the table, the register's slot least of all, has changed since.
bool Holds(const SegmentRegisterState& s, std::uint16_t selector) {
  return s.selector == selector && s.table != nullptr && s.table->Generation() == s.generation;
}

// The line of a protection fault at an access, as Fault words it, with the register
// and, where there is one, why beyond the type and the limit.
[[noreturn]] void FaultThrough(const char* what, SegmentRegister r, const SegmentRegisterState& s, std::uint16_t offset,
                               std::uint32_t count, const char* why = "") {
  Stop("general protection fault: %s of %u bytes at %04X:%04X through %s%s", what, count, s.selector, offset, NameOf(r),
       why);
}

// An access the quick checks did not pass: a fault, unless all that failed was the
// generation and the register's own slot is unchanged, a change elsewhere in the
// table; then the register is good for the table's new generation.
[[gnu::noinline]] void CheckAccessFully(SegmentRegister r, SegmentRegisterState& s, std::uint16_t offset,
                                        std::uint32_t count, AccessKind kind) {
  const char* what = kind == AccessKind::Read ? "read" : "write";
  if (s.table == nullptr) FaultThrough(what, r, s, offset, count, ", which holds the null selector");
  if (s.table->ChangedSince(SelectorIndex(s.selector), s.generation)) {
    FaultThrough(what, r, s, offset, count, ", whose descriptor has changed since it was loaded");
  }
  s.generation = s.table->Generation();
  if (!(kind == AccessKind::Read ? s.readable : s.writable)) FaultThrough(what, r, s, offset, count);
  // The last byte touched must lie within the limit; computed so that it cannot wrap.
  if (count != 0 && std::uint32_t{offset} + count - 1 > s.descriptor.limit) FaultThrough(what, r, s, offset, count);
}

// The load itself, where the register does not hold the selector at the table's
// generation: the descriptor read and checked. Apart so that the common load, of what
// the register holds already, stays a few comparisons.
[[gnu::noinline]] void ReadIntoRegister(Cpu& cpu, SegmentRegister r, std::uint16_t selector) {
  SegmentRegisterState& s = StateOf(cpu, r);
  if (IsNullSelector(selector)) {
    s = SegmentRegisterState{};
    s.selector = selector;
    return;
  }
  // The generation first: a change that comes before the read then shows as one since.
  const DescriptorTable& table = cpu.machine->TableOf(selector, cpu);
  const std::uint64_t generation = table.Generation();
  const Descriptor* d = cpu.machine->CachedDescriptorFor(selector, cpu);
  if (!Loadable(d, selector)) Stop("general protection fault: load of %04X into %s", selector, NameOf(r));
  s = SegmentRegisterState{.selector = selector,
                           .table = &table,
                           .generation = generation,
                           .descriptor = *d,
                           .readable = ReadCheck(d, selector),
                           .writable = WriteCheck(d, selector)};
}

}  // namespace

const Descriptor* LoadedDescriptor(Cpu& cpu, std::uint16_t selector) {
  for (SegmentRegisterState& s : cpu.segments) {
    if (Holds(s, selector)) return &s.descriptor;
  }
  return nullptr;
}

// No interrupt window of its own: an interrupt is taken at the window of the access
// that follows, after the load, and a handler that changes the loaded slot there makes
// that access fault; a window before the load would only add the kinder order, where
// the load reads the slot as the handler left it.
void LoadSegment(SegmentRegister r, std::uint16_t selector) {
  Cpu& cpu = ThisCpu();
  if (!Holds(StateOf(cpu, r), selector)) ReadIntoRegister(cpu, r, selector);
}

std::uint16_t SegmentSelector(SegmentRegister r) { return StateOf(ThisCpu(), r).selector; }

// The quick checks first, each one comparison; the null selector loads with neither
// right, so its table is never looked at here.
std::byte* AccessThrough(SegmentRegister r, std::uint16_t offset, std::uint32_t count, AccessKind kind) {
  InterruptWindow();
  SegmentRegisterState& s = StateOf(ThisCpu(), r);
  const bool allowed = kind == AccessKind::Read ? s.readable : s.writable;
  const bool within = count == 0 || std::uint32_t{offset} + count - 1 <= s.descriptor.limit;
  if (!allowed || !within || s.table->Generation() != s.generation) CheckAccessFully(r, s, offset, count, kind);
  return s.descriptor.base + offset;
}

}  // namespace platform
