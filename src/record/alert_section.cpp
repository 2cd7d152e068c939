#include "alert/builder.h"
#include "qordd/probe_block.h"
#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/contents_mask.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/reached.h"

namespace record {

// The empty alert block is a bare marker; any other accepted block is built into the
// work area, which goes into the record whole. A block too short to hold a header is
// built too: the builder reports it, and the work area shows what it kept.
void AlertSection(support::FarPtr block) {
  if (block.IsNull()) return;
  const support::Reached reached = support::Probe(block);
  if (!CheckBlock<qordd_block_head>(reached, QORDD_EYE_ALERT QORDD_EYE_ALERT_IN QORDD_EYE_ALERT_AP,
                                    QORDD_ERROR_ALERT_BLOCK))
    return;
  if (IsEmptyAlertBlock(reached)) {
    AppendEntry(QORDD_KEY_EMPTY_ALERT, support::kNullFar, 0);
    return;
  }
  alert::AlertWorkArea& w = alert::Work();
  alert::BuildAlert(reached, w);
  AppendNear(QORDD_KEY_ALERT_WORK_AREA, &w, sizeof w);
}

}  // namespace record
