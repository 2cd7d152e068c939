#include "record/contents_mask.h"

#include <cstddef>
#include <cstring>

#include "qordd/alert_block.h"
#include "qordd/record.h"
#include "record/block_checks.h"
#include "support/reached.h"

namespace record {

namespace {

bool BeginsWithDS(support::FarPtr block) {
  const auto head = support::ProbeFixed<qordd_block_head>(block);
  return head && head->Word<offsetof(qordd_block_head, eye_catcher)>() == EyeCatcherOf(QORDD_EYE_DATA);
}

}  // namespace

bool IsEmptyAlertBlock(support::FarPtr block) { return IsEmptyAlertBlock(support::Probe(block)); }

bool IsEmptyAlertBlock(const support::Reached& block) {
  const auto header = block.As<qordd_alert_header>();
  if (!header) return false;
  qordd_alert_header empty{};
  std::memcpy(empty.eye_catcher, QORDD_EYE_ALERT, sizeof empty.eye_catcher);
  const qordd_alert_header head = header->Copy();
  return std::memcmp(&head, &empty, sizeof head) == 0;
}

std::uint32_t ContentsMask(const qordd_probe_block& probe) {
  std::uint32_t m = QORDD_MASK_ALWAYS;
  if (!Far(probe.message).IsNull()) m |= QORDD_MASK_MESSAGE;
  if (!Far(probe.error).IsNull()) m |= QORDD_MASK_ERROR;
  if (!Far(probe.alert).IsNull()) {
    m |= QORDD_MASK_ALERT;
    if (IsEmptyAlertBlock(Far(probe.alert))) m |= QORDD_MASK_EMPTY_ALERT;
  }
  if (!Far(probe.data).IsNull() && BeginsWithDS(Far(probe.data))) m |= QORDD_MASK_DATA;
  return m;
}

}  // namespace record
