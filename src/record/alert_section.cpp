#include <new>
#include <optional>
#include <span>

#include "alert/builder.h"
#include "qordd/probe_block.h"
#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/contents_mask.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/reached.h"

namespace record {

namespace {

// The work area is built where its entry's data go, so that its bytes are written once
// rather than built and then copied. The builder takes the host text area from the
// static work area and writes every other byte, so the stale bytes of the record's room
// never show; the addresses it stores name the static work area either way. When the
// entry no longer fits it is built in the static work area, as it always was, and
// dropped.
void BuildIntoRecord(const support::Reached& block) {
  const std::optional<std::span<std::uint8_t>> room = NextEntry();
  if (!room || room->size() < sizeof(alert::AlertWorkArea)) {
    alert::BuildAlert(block, alert::Work());
    return;
  }
  static_assert(alignof(alert::AlertWorkArea) == 1);
  alert::BuildAlert(block, *std::launder(reinterpret_cast<alert::AlertWorkArea*>(room->data())));
  CloseEntry(*room, QORDD_KEY_ALERT_WORK_AREA, sizeof(alert::AlertWorkArea));
}

}  // namespace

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
  BuildIntoRecord(reached);
}

}  // namespace record
