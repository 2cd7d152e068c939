#pragma once
// The builder's steps, for the builder's own files: intake, subvector scan, cause lists.
// The caller's blocks are read only through their probes (support/reached.h), at the
// offsets the calling drivers' header declares.
#include <cstddef>
#include <cstdint>
#include <span>

#include "alert/builder.h"
#include "alert/work_area.h"
#include "qordd/alert_block.h"
#include "support/reached.h"

namespace alert {

// The caller's layouts, as the calling drivers' header declares them.
using CallerHeader = qordd_alert_header;
using CallerCauseRecord = qordd_cause_record;
using CallerQualifierRecord = qordd_qualifier_record;
inline constexpr std::uint32_t kQualifierRecordSize = sizeof(CallerQualifierRecord);
inline constexpr std::uint32_t kCausePointerSize = sizeof(qordd_far_ptr);

// The header's 25 bytes, copied once per build; every step after the copy reads the
// header from it.
using AlertHeader = support::Snapshot<CallerHeader>;

// Intake.
void ClearWorkArea(AlertWorkArea& w);
void TakeSubvectorData(const AlertHeader& header, AlertWorkArea& w);

// Subvector scan.
void ScanSubvectors(AlertWorkArea& w);
// The subvector at `position` in the subvector data: 1 when filed, 0 when not.
int ScanSubvector(std::uint16_t position, AlertWorkArea& w, std::uint8_t length);
void NoteCauseKind(AlertWorkArea& w, std::uint8_t key);
void DefaultFailureCause(AlertWorkArea& w);

// Cause lists.
int BuildCauseBlocks(const AlertHeader& header, AlertWorkArea& w);

// The caller's qualifier records as the cause lists hand them out: those that can be
// handed out are copied out of the caller's memory once, in one access, so that each
// slot then costs only the probe and the copy of its data.
struct QualifierCursor {
  support::Reached records;  // where the records lie, as probed
  bool readable = false;     // false: every qualifier handed out gets the fallback slot
  std::uint8_t next = 0;
  std::uint8_t available = 0;
  std::uint8_t copied[kQualifierRecordSize * QORDD_MAX_QUALIFIERS] = {};  // the first `available` records
};

void FillCauseBlock(CauseBlock& block, const support::Snapshot<CallerCauseRecord>& causeRecord, CauseDefaults defaults);
// One list of a cause record's code points (high byte first) into the block's list
// (host order), handing out qualifiers from the cursor.
void FillCodePointList(QualifierCursor& cursor, std::uint8_t count,
                       std::span<const std::uint8_t, 2 * kCodePoints> source,
                       std::uint8_t (&destination)[2 * kCodePoints], std::uint8_t firstIndex, QualifierSlot* slots);
// The qualifier record the cursor hands out next into a slot.
void FillQualifierSlot(QualifierSlot& slot, const QualifierCursor& cursor);

}  // namespace alert
