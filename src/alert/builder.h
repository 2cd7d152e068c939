#pragma once
// The generic alert builder: one caller's alert block into the work area.
#include <cstdint>

#include "alert/work_area.h"
#include "support/far_ptr.h"

namespace alert {

inline constexpr std::uint32_t kHeaderSize = 25;

// The 25 header bytes of the caller's block, copied once per build.
struct AlertHeader {
  std::uint8_t bytes[kHeaderSize];
  support::FarPtr Far(int at) const { return support::FarPtrAt(bytes + at); }
};

// Intake: 1 when the build ran to its end, 0 when it was abandoned.
std::uint16_t BuildAlert(support::FarPtr block, AlertWorkArea& w);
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

// The caller's qualifier records as the cause lists hand them out.
struct QualifierCursor {
  support::FarPtr records;  // where the records lie, readable or not
  bool readable = false;    // false: every qualifier handed out gets the fallback slot
  std::uint8_t next = 0;
  std::uint8_t available = 0;
};

void FillCauseBlock(CauseBlock& block, support::FarPtr causeRecord, std::uint16_t firstDefault,
                    std::uint16_t secondDefault);
void FillCodePointList(QualifierCursor& cursor, std::uint8_t count, const std::uint8_t* source,
                       std::uint8_t* destination, std::uint8_t firstIndex, QualifierSlot* slots);
int QualifierCount(std::uint16_t codePoint);
// `readable` false: the record cannot be read at all.
void FillQualifierSlot(QualifierSlot& slot, support::FarPtr qualifierRecord, bool readable);

}  // namespace alert
