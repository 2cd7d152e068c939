#pragma once
// The data segment registers, ES and DS, as the processor loads and uses them. A load
// reads the selector's descriptor once and checks it as MOV to a segment register
// does; an access through the register is checked against that copy (rights, limit)
// without reading the table again. Every call acts for the running thread
// (Machine::Binding).
//
// The stand-in is stricter than the processor in one respect, at the cost of one
// comparison an access: a register whose slot has been freed, filled or changed since
// its load is not used. The processor would go on with the old copy, into memory that
// is no longer the segment's; here the access is a general protection fault.
#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"

namespace platform {

enum class SegmentRegister : std::uint8_t { Es = 0, Ds = 1 };

// MOV ES/DS, with no interrupt window of its own (an access through the register has
// one, after the load: segment_registers.cpp says why). The null selector loads (an access
// through it then faults); a selector beyond its table or naming an empty slot, a
// system or execute-only segment, or one whose privilege the selector's RPL does not
// reach is a general protection fault. Loading the selector the register holds while
// its table has not changed reads nothing: the copy would be the same.
void LoadSegment(SegmentRegister r, std::uint16_t selector);
// The selector the register holds: its visible part.
std::uint16_t SegmentSelector(SegmentRegister r);
// The host bytes of `count` bytes at `offset` through the register: an interrupt
// window, then the checks against the loaded copy. A null register, a register whose
// slot has changed since the load, a type that forbids the access, or a range beyond
// the limit is a general protection fault.
std::byte* AccessThrough(SegmentRegister r, std::uint16_t offset, std::uint32_t count, AccessKind kind);

}  // namespace platform
