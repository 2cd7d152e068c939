#pragma once
// What the driver keeps of the kernel in its data segment.
#include <cstddef>

#include "support/data_segment.h"
#include "support/far_ptr.h"

namespace kernel {

struct KernelData {
  support::FarPtr devHlpEntry;  // the data-segment copy, read by the initialization call routine
  support::FarPtr globalInfo;   // the global information segment, offset 0
};

static_assert(offsetof(KernelData, devHlpEntry) == 0 && offsetof(KernelData, globalInfo) == 4);

inline KernelData& Data() { return support::InDataSegment<KernelData, support::layout::kKernelData>(); }

}  // namespace kernel
