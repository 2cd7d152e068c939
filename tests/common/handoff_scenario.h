#pragma once
// The handoff as a scenario for one processor: a reading process that issues READs, a
// calling driver's thread at task time that submits probes (after a refusal it yields
// and tries again, a few times), and calling drivers at interrupt time, each one probe
// at one window where interrupts are enabled, nested in whatever runs. After the run it
// checks what the window scan checks: every accepted probe delivered once and in
// acceptance order, no READ left blocked while a record is ready, a refused call
// changes nothing, every call returns with the interrupt flag it was made with.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/one_processor.h"

namespace testing_support {

struct HandoffScenario {
  unsigned reads = 1;
  unsigned taskProbes = 1;
  unsigned interruptProbes = 0;
  unsigned spuriousWakes = 0;  // wake-ups of a blocked thread with no event the run may have
  unsigned retries = 3;        // tries of a refused task-time probe, a yield between each
};

struct HandoffRun {
  std::vector<std::string> faults;
  std::vector<std::vector<std::uint8_t>> records;  // as delivered, in order
  std::vector<std::uint32_t> delivered;            // their probe numbers
};

HandoffRun RunHandoff(const HandoffScenario& scenario, platform::Chooser& chooser);

}  // namespace testing_support
