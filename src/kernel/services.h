#pragma once
// One small wrapper per kernel service. Each builds a register block, calls the
// resident call routine (or, where named, the initialization copy) and turns the
// registers and carry flag into a plain result.
#include <cstdint>

#include "support/far_ptr.h"

namespace kernel {

using support::FarPtr;

enum class Copy { Resident, Initialization };

// Completes a request: its status word is set first.
void DevDone(FarPtr requestPacket, std::uint16_t status);
// Blocks on an event with no time limit, interruptibly: 1 when the sleep was
// interrupted, 0 when it was ended by ProcRun.
int ProcBlock(std::uint32_t eventId);
// Wakes the threads blocked on an event; how many there were.
std::uint16_t ProcRun(std::uint32_t eventId);
// A long-term lock on a segment, waiting if need be: its handle, 0 on failure.
std::uint32_t Lock(std::uint16_t selector);
// The physical address of a far address, 0 on failure.
std::uint32_t VirtToPhys(FarPtr address, Copy copy = Copy::Resident);
// A readable and writable far pointer to length bytes at a physical address, in the
// current process's address space; null on failure.
FarPtr PhysToUVirt(std::uint32_t physical, std::uint16_t length, Copy copy = Copy::Resident);
// Releases a selector that PhysToUVirt made: 0, 0xFFFF on failure.
std::uint16_t ReleaseUVirt(std::uint16_t selector);
// The address of a DOS variable (os2/devhlp.h names them).
FarPtr GetDOSVar(std::uint8_t variable);
// Reserves count GDT selectors into the array: 0, 1 on failure.
std::uint16_t AllocGDTSelector(std::uint16_t count, FarPtr array);

}  // namespace kernel
