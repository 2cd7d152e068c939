#include "run/probe_run.h"

#include <algorithm>
#include <memory>

#include "host/booted_machine.h"
#include "host/bound_thread.h"
#include "host/report_call.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "text/hex_text.h"

namespace cli {

namespace {

// Any function code but the one that submits is refused and formats nothing; the
// refusal tells whether a record waits.
constexpr std::uint16_t kQueryFunction = 0;
static_assert(kQueryFunction != QORDD_FUNCTION_SUBMIT_PROBE);

platform::SegmentType TypeOf(Access a) {
  switch (a) {
    case Access::Data: return platform::SegmentType::DataReadWrite;
    case Access::ReadOnly: return platform::SegmentType::DataReadOnly;
    case Access::Code: return platform::SegmentType::CodeExecuteRead;
    case Access::ExecOnly: return platform::SegmentType::CodeExecuteOnly;
    case Access::System: return platform::SegmentType::System;
  }
  return platform::SegmentType::DataReadWrite;
}

// The caller's segments, placed first, before anything of the machine's could take
// their slots; the problem when one cannot be.
std::optional<std::string> PlaceSegments(platform::Machine& machine, const std::vector<SegmentImage>& segments,
                                         std::uint64_t memory) {
  for (const SegmentImage& s : segments) {
    const std::uint16_t sel = machine.PlaceSegment(
        platform::SelectorIndex(s.selector),
        {.size = std::uint32_t{s.limit} + 1, .type = TypeOf(s.access), .dpl = s.dpl});
    if (sel == 0)
      return "segment " + HexWord(s.selector) + " not placed: the stand-in's memory (" + MemoryText(memory) +
             ", --memory) has no room left for it";
    s.LayInto(machine.Bytes(sel));
  }
  return std::nullopt;
}

constexpr const char* kNoRoomForStatus = "the stand-in has no room left for the tool's SubmitStatus";

// The SubmitStatus the tool provides when the file gives none, and for the query of
// the handoff: allocated when first asked for, freed with it.
class ToolStatus {
 public:
  explicit ToolStatus(platform::Machine& machine) : machine_(machine) {}
  ~ToolStatus() {
    if (selector_ != 0) machine_.FreeSegment(selector_);
  }
  ToolStatus(const ToolStatus&) = delete;
  ToolStatus& operator=(const ToolStatus&) = delete;

  // Selector 0 when the stand-in has no room for it.
  platform::FarPtr At() {
    if (selector_ == 0)
      selector_ = machine_.AllocSegment(
          {.size = sizeof(qordd_submit_status), .type = platform::SegmentType::DataReadWrite, .dpl = 3});
    return platform::FarPtr{0, selector_};
  }

 private:
  platform::Machine& machine_;
  std::uint16_t selector_ = 0;
};

// The report entry's call, as a calling driver makes it, and its status when the
// driver writes one there by its own rule. Whether a record waits for the READ is then
// asked of the handoff alone, by a call with a function code it refuses, whatever the
// status said: a READ with no record waiting would wait for ever. The answer is told
// when no status could be read. Answers whether a record waits.
bool Submit(platform::Machine& machine, const platform::IdcAttachment& idc, const ProbeImage& image, bool diagnostics,
            ToolStatus& tool, ProbeOutcome& out) {
  {
    std::unique_ptr<DiagnosticTap> tap;
    if (diagnostics) tap = std::make_unique<DiagnosticTap>();
    out.argumentsIntact =
        host::CallReportEntry(idc, image.function, image.number, image.probe, out.statusAt).argumentsIntact;
    if (tap) out.diagnostics = tap->Seen();
  }
  if (host::StatusWritable(out.statusAt)) out.status = host::SubmitAnswer(machine, out.statusAt);
  const platform::FarPtr query = tool.At();
  if (query.selector == 0) {
    out.failure = kNoRoomForStatus;
    return false;
  }
  host::CallReportEntry(idc, kQueryFunction, 0, {}, query);
  const std::uint16_t answer = host::SubmitAnswer(machine, query);
  if (!out.status) out.handoffAnswer = answer;
  return answer == QORDD_STATUS_RECORD_WAITING;
}

void Read(platform::ReadingProcess& reader, ProbeOutcome& out) {
  const auto r = reader.Read();
  out.readIssued = true;
  out.readStatus = r.status;
  out.readCount = r.count;
  out.record = host::DeliveredRecord(reader, r);
}

}  // namespace

std::string MemoryText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

ProbeOutcome RunProbe(const ProbeImage& image, bool diagnostics, std::uint64_t memory) {
  ProbeOutcome out;
  host::BootedMachine booted;
  platform::Machine& machine = booted.machine;
  machine.Physical().SetTop(memory);
  if (image.clock) machine.SetFixedTime(*image.clock);
  if ((out.failure = PlaceSegments(machine, image.segments, memory))) return out;
  if (const char* why = booted.Boot()) {
    out.failure = why;
    return out;
  }
  ToolStatus tool(machine);
  out.toolStatus = !image.status.has_value();
  out.statusAt = image.status ? *image.status : tool.At();
  if (out.toolStatus && out.statusAt.selector == 0) {
    out.failure = kNoRoomForStatus;
    return out;
  }

  platform::ReadingProcess reader(machine, booted.driver, image.readCount);
  host::BoundThread readerThread(machine, reader.Proc());
  readerThread.Run([&] { reader.Open(); });
  // A READ with no record waiting would wait for ever: none is issued then.
  if (Submit(machine, booted.idc, image, diagnostics, tool, out)) readerThread.Run([&] { Read(reader, out); });
  return out;
}

}  // namespace cli
