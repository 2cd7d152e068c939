#include "record/formatter.h"

#include "qordd/record.h"
#include "record/caller_data.h"
#include "record/contents_mask.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "record/timestamp.h"

namespace record {

namespace {

constexpr std::uint16_t kHex = 16;

}  // namespace

std::uint32_t FormatProbe(support::FarPtr probeBlock, std::uint32_t probeNumber) {
  const qordd_probe_block probe = ReadProbeBlock(probeBlock);
  AppendNumber(QORDD_KEY_CONTENTS_MASK, ContentsMask(probe), kHex);
  ProductIdSection(Far(probe.product_id));
  AppendText(QORDD_KEY_PROBE_TEXT, Far(probe.probe_text));
  AppendNumber(QORDD_KEY_PROBE_NUMBER, probeNumber, kHex);
  AppendDateAndTime();
  AppendText(QORDD_KEY_PROBE_TEXT_AGAIN, Far(probe.probe_text));
  MessageSection(Far(probe.message));
  ErrorSection(Far(probe.error));
  AlertSection(Far(probe.alert));
  DataFlagAndSection(Far(probe.data));
  return 0;
}

}  // namespace record
