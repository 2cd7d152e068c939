#pragma once
// The strategy routine: every request the kernel sends, dispatched by command code.
#include "kernel/entry.h"

namespace driver {

// ES:BX addresses the request packet; DS is the driver's data segment.
void StrategyEntry(kernel::Registers& regs);

}  // namespace driver
