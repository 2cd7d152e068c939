#pragma once
// The handoff as a refused call must leave it: its words, the record and the entry
// save area, read inside the kernel.
#include <array>
#include <cstdint>
#include <vector>

#include "handoff/report_entry.h"

namespace testing_support {

struct HandoffSnapshot {
  std::array<std::uint32_t, 5> words{};
  std::vector<std::uint8_t> record;
  std::array<std::uint8_t, sizeof(handoff::EntryFrame)> saveArea{};
  bool operator==(const HandoffSnapshot&) const = default;
};

HandoffSnapshot TakeHandoffSnapshot();
// Whether a record is ready for the reader, read inside the kernel.
bool RecordReady();
// Wakes the reader's event from inside the kernel, as a ProcRun of its own would.
void WakeReader();

}  // namespace testing_support
