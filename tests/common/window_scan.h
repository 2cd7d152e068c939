#pragma once
// The interrupt-window scan: one operation of the handoff, run again and again on a
// fresh machine, each time with a call at interrupt time taken at the next of its
// interrupt windows, until the operation has no window left. After every run it checks
// what must hold whatever the timing: every accepted probe delivered exactly once and
// in acceptance order, no READ left blocked while a record is ready, a refused call
// changes nothing, and every call returns with the interrupt flag it was made with.
#include <string>
#include <vector>

namespace testing_support {

// The thread the interrupt is taken on: the reading process's during its READ, or a
// calling driver's during its submission while the reader waits in its READ.
enum class ScanSide { Reader, Submitter };

// What runs at interrupt time: another driver's probe, a wake-up of the reader's
// event, a signal to the reading thread, or a wake-up of the reader with no event, as
// a kernel may give one.
enum class ScanCall { Probe, ProcRun, Signal, SpuriousWake };

struct ScanOutcome {
  unsigned windows = 0;             // windows the operation has
  std::vector<std::string> faults;  // "window n: what went wrong", in window order
};

ScanOutcome ScanWindows(ScanSide side, ScanCall call);

}  // namespace testing_support
