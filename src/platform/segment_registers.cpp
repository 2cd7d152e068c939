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

// Whether the copy loaded is still the slot's: certainly while the table is at the
// generation of the load; after a change elsewhere in the table, once the slot is seen
// unchanged the register is good for the table's new generation.
bool StillLoaded(SegmentRegisterState& s) {
  const std::uint64_t now = s.table->Generation();
  if (now == s.generation) return true;
  if (s.table->ChangedSince(SelectorIndex(s.selector), s.generation)) return false;
  s.generation = now;
  return true;
}

// The line of a protection fault at an access, as Fault words it, with the register
// and, where there is one, why beyond the type and the limit.
[[noreturn]] void FaultThrough(const char* what, SegmentRegister r, const SegmentRegisterState& s, std::uint16_t offset,
                               std::uint32_t count, const char* why = "") {
  Stop("general protection fault: %s of %u bytes at %04X:%04X through %s%s", what, count, s.selector, offset, NameOf(r),
       why);
}

}  // namespace

const Descriptor* LoadedDescriptor(Cpu& cpu, std::uint16_t selector) {
  for (SegmentRegisterState& s : cpu.segments) {
    if (s.selector == selector && s.table != nullptr && s.table->Generation() == s.generation) return &s.descriptor;
  }
  return nullptr;
}

void LoadSegment(SegmentRegister r, std::uint16_t selector) {
  InterruptWindow();
  Cpu& cpu = ThisCpu();
  SegmentRegisterState& s = StateOf(cpu, r);
  if (s.selector == selector && s.table != nullptr && s.table->Generation() == s.generation) return;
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

std::uint16_t SegmentSelector(SegmentRegister r) { return StateOf(ThisCpu(), r).selector; }

std::byte* AccessThrough(SegmentRegister r, std::uint16_t offset, std::uint32_t count, AccessKind kind) {
  InterruptWindow();
  SegmentRegisterState& s = StateOf(ThisCpu(), r);
  const char* what = kind == AccessKind::Read ? "read" : "write";
  if (s.table == nullptr) FaultThrough(what, r, s, offset, count, ", which holds the null selector");
  if (!StillLoaded(s)) FaultThrough(what, r, s, offset, count, ", whose descriptor has changed since it was loaded");
  if (!(kind == AccessKind::Read ? s.readable : s.writable)) FaultThrough(what, r, s, offset, count);
  // The last byte touched must lie within the limit; computed so that it cannot wrap.
  if (count != 0 && std::uint32_t{offset} + count - 1 > s.descriptor.limit) FaultThrough(what, r, s, offset, count);
  return s.descriptor.base + offset;
}

}  // namespace platform
