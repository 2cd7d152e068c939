#pragma once
// The probe with which `qordd run` ends a READ that nothing else would end: once the
// reader has every accepted record, a READ it began waits for the next one.
#include "platform/machine.h"
#include "probe/structured_probe.h"

namespace cli {

// The closing probe's blocks: a ProbeBlock with only its probe text and a short
// product identification (PX).
ProbeLayout ClosingProbe();

// Places the closing probe in the kernel's reserve, which the calling drivers cannot
// have used up, and submits it until it is accepted. Without it the run cannot end,
// so a stand-in without room for it stops the tool.
void SubmitClosingProbe(platform::Machine& machine, const platform::IdcAttachment& idc);

}  // namespace cli
