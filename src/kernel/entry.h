#pragma once
// How the kernel enters the driver: the registers at a far entry point.
#include "platform/registers.h"

namespace kernel {

using Registers = platform::Registers;
using EntryRoutine = platform::EntryRoutine;

}  // namespace kernel
