#include "record/formatter.h"

#include "record/contents_mask.h"
#include "record/keys.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "record/timestamp.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint16_t kHex = 16;

// The probe text with its NUL, or the empty text when the pointer reaches no NUL:
// the record never takes more than the caller's memory holds.
void AppendProbeText(std::uint32_t key, support::FarPtr text) {
  if (!support::TerminatedInReach(text)) {
    AppendNear(key, "", 1);
    return;
  }
  AppendEntry(key, text, std::uint32_t{support::StringLength(text)} + 1);
}

}  // namespace

std::uint32_t FormatProbe(support::FarPtr probeBlock, std::uint32_t probeNumber) {
  const ProbeBlock probe = ReadProbeBlock(probeBlock);
  AppendNumber(key::kContentsMask, ContentsMask(probe), kHex);
  ProductIdSection(probe.productId);
  AppendProbeText(key::kProbeText, probe.probeText);
  AppendNumber(key::kProbeNumber, probeNumber, kHex);
  AppendDateAndTime();
  AppendProbeText(key::kProbeTextAgain, probe.probeText);
  MessageSection(probe.message);
  ErrorSection(probe.error);
  AlertSection(probe.alert);
  DataFlag(probe.data);
  DataSection(probe.data);
  return 0;
}

}  // namespace record
