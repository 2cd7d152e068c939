#pragma once
// The register-block call routine: every kernel service is entered through it.
#include <cstdint>

#include "kernel/register_block.h"
#include "platform/registers.h"

namespace kernel {

// The resident copy: calls through the far pointer in the resident code segment.
void CallKernel(const RegisterBlock& in, RegisterBlock& out);
// The initialization copy: calls through the data-segment copy of the entry point,
// for the calls made before the code-segment slot is written.
void CallKernelAtInit(const RegisterBlock& in, RegisterBlock& out);

// The registers a service is entered with for a register block: DS the driver's data
// segment unless the block gives one, ES as given.
platform::Registers EntryRegisters(const RegisterBlock& in, std::uint16_t es);

}  // namespace kernel
