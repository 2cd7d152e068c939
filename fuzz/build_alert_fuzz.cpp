// BuildAlert alone over arbitrary alert blocks, cause records, qualifiers and
// subvector data: no fault, and every count of the work area within its range. One
// booted machine serves every input: BuildAlert clears the work area before it builds,
// and each input's segments are freed after it, which the machine's check at rest
// confirms.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "alert/builder.h"
#include "alert/work_area.h"
#include "fuzz/booted_machine.h"
#include "fuzz/caller_image.h"
#include "fuzz/outcomes.h"
#include "qordd/alert_block.h"

namespace {

constexpr const char* kTarget = "alert builder";

[[noreturn]] void Broken(const char* what) { fuzzing::Broken(kTarget, what); }

void CheckCauseBlock(const alert::CauseBlock& b) {
  const bool filled = b.firstCount != 0 || b.secondCount != 0 || b.qualifierCount != 0;
  if (!filled) return;
  if (b.firstCount < 1 || b.firstCount > QORDD_MAX_CODE_POINTS || b.secondCount < 1 ||
      b.secondCount > QORDD_MAX_CODE_POINTS) {
    Broken("code point count");
  }
  if (b.qualifierCount > QORDD_MAX_QUALIFIERS) Broken("qualifier count");
  for (const alert::QualifierSlot& s : b.slots) {
    if (s.length > QORDD_MAX_QUALIFIER_DATA) Broken("qualifier length");
    if (s.zero != 0) Broken("qualifier slot byte 2");
  }
}

void CheckWorkArea(const alert::AlertWorkArea& w, std::uint16_t result) {
  if (alert::Get16(w.one) != 1) Broken("value 1 at offset 4");
  if (alert::Get16(w.length54) > 300 || alert::Get16(w.length354) > 133) Broken("host text lengths");
  if (result == 1 && (w.probableCauseCount < 1 || w.probableCauseCount > QORDD_MAX_PROBABLE_CAUSES))
    Broken("probable cause count");
  if (w.causeRecordCount > QORDD_MAX_CAUSE_RECORDS) Broken("cause record count");
  if (alert::Get16(w.subvectorLength) > QORDD_MAX_SUBVECTOR_DATA) Broken("subvector length");
  if (alert::Get16(w.otherCount) > 16) Broken("other subvector count");
  CheckCauseBlock(w.userCauses);
  CheckCauseBlock(w.installCauses);
  CheckCauseBlock(w.failureCauses);
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t k = w.causeKindList[i];
    if (k != 0 && k != QORDD_SUBVECTOR_USER_CAUSES && k != QORDD_SUBVECTOR_INSTALL_CAUSES &&
        k != QORDD_SUBVECTOR_FAILURE_CAUSES) {
      Broken("cause kind list entry");
    }
    for (int j = 0; j < i; ++j)
      if (k != 0 && w.causeKindList[j] == k) Broken("cause kind noted twice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::BootedMachine booted{kTarget};
  fuzzing::Input input(data, size);
  fuzzing::Outcome outcome;
  {
    fuzzing::CallerImage image(booted.machine, input);
    const platform::FarPtr block = image.Pointer(input);
    const auto before = image.Snapshot();
    const std::uint16_t result = alert::BuildAlert(block, alert::Work());
    CheckWorkArea(alert::Work(), result);
    if (image.Snapshot() != before) Broken("caller memory written");
    outcome.Add(result);
    outcome.Add(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&alert::Work()),
                                              sizeof(alert::AlertWorkArea)));
  }
  booted.CheckAtRest();
  outcome.Write(data, size);
  return 0;
}
