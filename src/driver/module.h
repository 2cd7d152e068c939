#pragma once
// The driver module as the loader takes it.
#include "handoff/report_entry.h"
#include "kernel/module.h"

namespace driver {

kernel::DriverImage Module();

// The report entry's own rule for where it writes a SubmitStatus, for those who look
// there for its answer.
using handoff::StatusWritable;

}  // namespace driver
