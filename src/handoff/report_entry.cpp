#include "handoff/report_entry.h"

#include <cstring>
#include <iterator>

#include "handoff/handover_state.h"
#include "kernel/interrupts.h"
#include "kernel/services.h"
#include "record/formatter.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "support/data_segment.h"
#include "support/far_memory.h"
#include "support/reached.h"
#include "support/shared_word.h"

namespace handoff {

namespace {

// Writes both words of the caller's SubmitStatus: 0, then the status.
// StatusWritable has found both words writable, so the second lies within the segment.
void Answer(support::FarPtr submitStatus, std::uint16_t value) {
  support::StoreFarWord(submitStatus, 0);
  if (const auto word1 = support::StepWithin(submitStatus, offsetof(qordd_submit_status, status)))
    support::StoreFarWord(*word1, value);
}

// Moves the call's frame into the entry save area word by word, as the processor's
// string move does, each word an access of the driver's own data.
void SaveFrame(const EntryFrame& frame) {
  std::uint16_t words[sizeof(EntryFrame) / 2];
  std::memcpy(words, &frame, sizeof words);
  auto* area = reinterpret_cast<std::byte*>(&EntrySaveArea());
  for (std::size_t i = 0; i < std::size(words); ++i) {
    support::OwnDataAccess();
    std::memcpy(area + 2 * i, &words[i], 2);
  }
}

// Formats the probe into the emptied record and marks it ready, waking the reader.
std::uint16_t FormatAndHandOver(const ReportArguments& args) {
  record::EmptyRecord();
  const std::uint32_t result = record::FormatProbe(record::Far(args.probe_block), args.ProbeNumber());
  HandoverState& h = Handover();
  // The woken reader runs only once this thread has left the driver, by when the
  // record is marked ready.
  if (h.readerWaiting == 1) kernel::ProcRun(h.readerEvent);
  return static_cast<std::uint16_t>(result & 0xFFFF);
}

// The steps from the SubmitStatus test on, entered with interrupts disabled.
void SubmitProbe(const EntryFrame& frame, bool interrupts) {
  const ReportArguments& args = frame.args;
  const support::FarPtr submitStatus = record::Far(args.submit_status);
  if (!StatusWritable(submitStatus)) {
    kernel::RestoreInterrupts(interrupts);
    return;
  }
  Answer(submitStatus, 0);

  HandoverState& h = Handover();
  if (h.submitBusy == 1 || h.recordReady == 1) {
    Answer(submitStatus, h.submitBusy == 1 ? QORDD_STATUS_SUBMISSION_RUNNING : QORDD_STATUS_RECORD_WAITING);
    kernel::RestoreInterrupts(interrupts);
    return;
  }
  h.submitBusy = 1;
  SaveFrame(frame);            // only the call that holds the handoff keeps its frame here
  kernel::EnableInterrupts();  // the formatting runs with interrupts enabled

  // The last masked section gives the caller back the flag it called with: a caller at
  // interrupt time must not return into its handler with interrupts enabled.
  if (args.function == QORDD_FUNCTION_SUBMIT_PROBE) {
    Answer(submitStatus, FormatAndHandOver(args));
    kernel::DisableInterrupts();
    h.submitBusy = 0;
    h.recordReady = 1;
    kernel::RestoreInterrupts(interrupts);
  } else {
    Answer(submitStatus, QORDD_STATUS_BAD_FUNCTION);
    kernel::DisableInterrupts();
    h.submitBusy = 0;
    kernel::RestoreInterrupts(interrupts);
  }
}

}  // namespace

bool StatusWritable(support::FarPtr status) {
  return !status.IsNull() && support::WritableLength(status) >= sizeof(qordd_submit_status);
}

void ReportEntry(kernel::Registers& regs) {
  // Until this call holds the handoff, a call at interrupt time must not come between
  // a test of the handoff words and the claim that depends on it: interrupts stay
  // disabled from here to the claim, or to the refusal, which restores them.
  const bool interrupts = kernel::SaveAndDisableInterrupts();
  // Each call reads its own frame from its own stack, so a nested call cannot
  // disturb the frame of the call it interrupted.
  const auto frame = support::ProbeFixed<EntryFrame>(support::FarPtr{regs.sp, regs.ss});
  if (!frame) {
    kernel::RestoreInterrupts(interrupts);
    return;
  }
  SubmitProbe(frame->Copy(), interrupts);
}

}  // namespace handoff
