#pragma once
// The module as the loader takes it: its segments, the code at its entry points, and
// the places the loader patches.
#include <cstddef>
#include <span>

#include "kernel/entry.h"
#include "platform/loader.h"

namespace kernel {

using DriverImage = platform::DriverImage;
using FixupKind = platform::FixupKind;

// The driver's module: the data segment with its initial contents (the device
// header), the resident code segment with the strategy routine at offset 0 and the
// IDC entry at offset 8, and the fixups of the data and code selectors and of the
// imported huge-segment increment.
DriverImage ModuleImage(std::span<const std::byte> dataInit, EntryRoutine strategy, EntryRoutine idc);

}  // namespace kernel
