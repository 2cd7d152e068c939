#include "record/formatter.h"

#include "record/caller_data.h"
#include "record/contents_mask.h"
#include "record/keys.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "record/timestamp.h"

namespace record {

namespace {

constexpr std::uint16_t kHex = 16;

}  // namespace

std::uint32_t FormatProbe(support::FarPtr probeBlock, std::uint32_t probeNumber) {
  const ProbeBlock probe = ReadProbeBlock(probeBlock);
  AppendNumber(key::kContentsMask, ContentsMask(probe), kHex);
  ProductIdSection(probe.productId);
  AppendText(key::kProbeText, probe.probeText);
  AppendNumber(key::kProbeNumber, probeNumber, kHex);
  AppendDateAndTime();
  AppendText(key::kProbeTextAgain, probe.probeText);
  MessageSection(probe.message);
  ErrorSection(probe.error);
  AlertSection(probe.alert);
  DataFlag(probe.data);
  DataSection(probe.data);
  return 0;
}

}  // namespace record
