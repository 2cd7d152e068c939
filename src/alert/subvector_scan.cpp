#include <cstring>

#include "alert/build_steps.h"
#include "alert/diagnostic.h"
#include "alert/subvector_layout.h"
#include "qordd/alert_diagnostics.h"
#include "support/byte_order.h"

namespace alert {

namespace {

constexpr std::uint8_t kGenericAlertData = QORDD_SUBVECTOR_GENERIC_ALERT;
constexpr std::uint8_t kProbableCauses = QORDD_SUBVECTOR_PROBABLE_CAUSES;

// The slot of a key, or kSlotCount when the key has none.
std::uint8_t SlotOf(std::uint8_t key) {
  std::uint8_t slot = 0;
  while (slot < kSlotCount && kSlotKeys[slot] != key) ++slot;
  return slot;
}

// The alert type and description code of a 0x92 subvector replace the header's. They
// are taken whatever its length: they lie within the work area.
static_assert(offsetof(AlertWorkArea, subvectorData) + kSubvectorDataSize + generic::kTaken <= kWorkAreaSize);
void TakeGenericAlertData(AlertWorkArea& w, const std::uint8_t* sv) {
  w.alertType = sv[generic::kType];
  // Host order, as the header's: turned high byte first with it.
  w.descriptionCode[0] = sv[generic::kDescription + 1];
  w.descriptionCode[1] = sv[generic::kDescription];
}

// The probable causes of a 0x93 subvector replace the header's, in host order.
void TakeProbableCauses(AlertWorkArea& w, const std::uint8_t* sv, std::uint8_t length) {
  constexpr int kHead = kSubvectorHead;
  int count = (static_cast<int>(length) - kHead) / 2;
  if (count > static_cast<int>(kCodePoints)) count = kCodePoints;
  if (count < 0) count = 0;
  w.probableCauseCount = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    w.probableCauses[2 * i] = sv[kHead + 2 * i + 1];
    w.probableCauses[2 * i + 1] = sv[kHead + 2 * i];
  }
}

}  // namespace

int ScanSubvector(std::uint16_t position, AlertWorkArea& w, std::uint8_t length) {
  const std::uint8_t* sv = reinterpret_cast<const std::uint8_t*>(&w) + offsetof(AlertWorkArea, subvectorData) +
                           position;
  const std::uint8_t key = sv[kSubvectorKeyAt];
  const std::uint8_t slot = SlotOf(key);
  if (slot != kSlotCount) {
    if (key == kGenericAlertData) TakeGenericAlertData(w, sv);
    if (key == kProbableCauses) TakeProbableCauses(w, sv, length);
    if (CauseKindByKey(key) != nullptr) NoteCauseKind(w, key);
    std::memcpy(w.slots[slot], sv, length);
    return 1;
  }
  const std::uint16_t count = support::Load16(w.otherCount);
  if (count >= kOtherSubvectors) return 0;
  support::StoreFar(w.otherList, 4u * count, WorkAddressOf(offsetof(AlertWorkArea, subvectorData) + position));
  support::Store16(w.otherCount, static_cast<std::uint16_t>(count + 1));
  return 1;
}

void ScanSubvectors(AlertWorkArea& w) {
  std::uint16_t left = support::Load16(w.subvectorLength);
  std::uint16_t position = 0;
  // The intake took whole subvectors only; the walk ends where they end, without
  // reading what lies beyond the subvector data.
  while (left > 0) {
    const SubvectorStep step = StepAt(w.subvectorData, position, left);
    if (step.fit == SubvectorFit::kEnd) break;
    if (step.fit == SubvectorFit::kOverruns) {
      AlertDiagnostic(QORDD_DIAG_SUBVECTOR_OVERRUN, position);
      break;
    }
    if (ScanSubvector(position, w, step.length) == 0) AlertDiagnostic(QORDD_DIAG_OTHER_LIST_FULL, position);
    position = static_cast<std::uint16_t>(position + step.length);
    left = static_cast<std::uint16_t>(left - step.length);
  }
}

void NoteCauseKind(AlertWorkArea& w, std::uint8_t key) {
  for (std::uint8_t k : w.causeKindList)
    if (k == key) return;
  for (std::uint8_t& k : w.causeKindList) {
    if (k == 0) {
      k = key;
      return;
    }
  }
}

void DefaultFailureCause(AlertWorkArea& w) {
  if (w.slots[kSlot96][0] != 0) return;  // the caller's failure causes subvector stands
  const CauseKind& failure = CauseKindByKind(QORDD_CAUSE_FAILURE);
  CauseBlock& b = BlockOf(w, failure);
  b.firstCount = 1;
  support::Store16<0>(b.firstList, failure.defaults.first);
  b.secondCount = 1;
  support::Store16<0>(b.secondList, failure.defaults.second);
  NoteCauseKind(w, failure.key);
}

}  // namespace alert
