#pragma once
// The report entry: the IDC entry point through which other drivers submit probes.
#include <cstddef>
#include <cstdint>

#include "kernel/entry.h"
#include "support/data_segment.h"
#include "support/far_ptr.h"

namespace handoff {

// The answers in status word 1 of the caller's SubmitStatus.
namespace status {
inline constexpr std::uint16_t kAccepted = 0;
inline constexpr std::uint16_t kSubmissionRunning = 1;
inline constexpr std::uint16_t kRecordWaiting = 2;
inline constexpr std::uint16_t kBadFunction = 5;
}  // namespace status

inline constexpr std::uint16_t kSubmitProbe = 1;

// The seven argument words as the caller pushed them, lowest address first.
struct ReportArguments {
  std::uint16_t function;
  std::uint16_t numberLow;
  std::uint16_t numberHigh;
  support::FarPtr probeBlock;
  support::FarPtr submitStatus;

  std::uint32_t ProbeNumber() const { return std::uint32_t{numberHigh} << 16 | numberLow; }
};
static_assert(sizeof(ReportArguments) == 14);
static_assert(offsetof(ReportArguments, probeBlock) == 6 && offsetof(ReportArguments, submitStatus) == 10);

// What a call finds on its stack: the far return address, then the arguments.
struct EntryFrame {
  support::FarPtr returnAddress;
  ReportArguments args;
};
static_assert(sizeof(EntryFrame) == 18);

// The entry save area: the frame of the call that holds the handoff.
inline EntryFrame& EntrySaveArea() { return support::InDataSegment<EntryFrame, support::layout::kEntrySaveArea>(); }

// The IDC entry routine: SS:SP addresses the frame; DS is the driver's data segment.
// BX, DS, SI, DI and BP come back unchanged; the outcome is the SubmitStatus.
void ReportEntry(kernel::Registers& regs);

}  // namespace handoff
