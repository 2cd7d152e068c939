#pragma once
// The report entry: the IDC entry point through which other drivers submit probes.
#include <cstddef>
#include <cstdint>

#include "kernel/entry.h"
#include "qordd/report_entry.h"
#include "support/data_segment.h"
#include "support/far_ptr.h"

namespace handoff {

// The seven argument words as the caller pushed them.
struct ReportArguments : qordd_report_arguments {
  // The probe number from its two words, low word first.
  constexpr std::uint32_t ProbeNumber() const { return std::uint32_t{number_high} << 16 | number_low; }
};
static_assert(sizeof(ReportArguments) == sizeof(qordd_report_arguments));

// What a call finds on its stack: the far return address, then the seven words.
struct EntryFrame {
  support::FarPtr returnAddress;
  ReportArguments args;
};
static_assert(offsetof(EntryFrame, args) == sizeof(support::FarPtr));
static_assert(sizeof(EntryFrame) == sizeof(support::FarPtr) + sizeof(ReportArguments));

// The entry save area: the frame of the call that holds the handoff.
inline EntryFrame& EntrySaveArea() { return support::InDataSegment<EntryFrame, support::layout::kEntrySaveArea>(); }

// Whether the report entry writes a SubmitStatus at `status`: both its words writable
// by the processor's rule, and not in the driver's own data segment (where it would be
// written over the handover words or the record). A status that cannot be written is
// no status: such a call, like one with a null pointer, changes nothing. Asked from a
// thread bound to the machine, as the call itself is.
bool StatusWritable(support::FarPtr status);

// The IDC entry routine: SS:SP addresses the frame; DS is the driver's data segment.
// BX, DS, SI, DI and BP come back unchanged; the outcome is the SubmitStatus.
void ReportEntry(kernel::Registers& regs);

}  // namespace handoff
