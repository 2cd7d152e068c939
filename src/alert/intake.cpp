#include <algorithm>
#include <cstring>
#include <span>

#include "alert/build_steps.h"
#include "alert/diagnostic.h"
#include "alert/subvector_layout.h"
#include "qordd/alert_diagnostics.h"
#include "qordd/probe_block.h"
#include "support/byte_order.h"
#include "support/ebcdic.h"

namespace alert {

namespace {

constexpr std::size_t kLongText = host::kText54.size;
constexpr std::size_t kShortText = host::kText354.size;

// The header fields from the alert type to the cause record count lie as the work
// area's fields from its alert type on, and are taken over as they lie.
constexpr std::size_t kFieldsFrom = offsetof(CallerHeader, alert_type);
constexpr std::size_t kFieldsCount = offsetof(CallerHeader, cause_records) - kFieldsFrom;
static_assert(offsetof(AlertWorkArea, causeRecordCount) - offsetof(AlertWorkArea, alertType) + 1 == kFieldsCount);
static_assert(offsetof(CallerHeader, cause_record_count) - kFieldsFrom ==
              offsetof(AlertWorkArea, causeRecordCount) - offsetof(AlertWorkArea, alertType));

// An eye-catcher as the low-first word its two letters make.
constexpr std::uint16_t Letters(const char (&eye)[3]) { return static_cast<std::uint16_t>(eye[0] | eye[1] << 8); }
constexpr std::uint16_t kGa = Letters(QORDD_EYE_ALERT);
constexpr std::uint16_t kIn = Letters(QORDD_EYE_ALERT_IN);
constexpr std::uint16_t kAp = Letters(QORDD_EYE_ALERT_AP);

// The fields the clearing step writes whole lie back to back in three runs; the bytes
// between the runs, other than the host text area, are cleared.
static_assert(offsetof(AlertWorkArea, ownAddress) == 0 &&
              offsetof(AlertWorkArea, reserved47) == offsetof(AlertWorkArea, text10) + sizeof AlertWorkArea::text10);
static_assert(offsetof(AlertWorkArea, reserved91) == offsetof(AlertWorkArea, text522) + sizeof AlertWorkArea::text522 &&
              offsetof(AlertWorkArea, text522) == offsetof(AlertWorkArea, text25) + sizeof AlertWorkArea::text25);
static_assert(offsetof(AlertWorkArea, text513) == offsetof(AlertWorkArea, hostTextArea) + host::kSize &&
              offsetof(AlertWorkArea, reserved9440) ==
                  offsetof(AlertWorkArea, text513) + sizeof AlertWorkArea::text513);

void ClearBytes(AlertWorkArea& w, std::size_t from, std::size_t to) {
  std::memset(reinterpret_cast<std::uint8_t*>(&w) + from, 0, to - from);
}

void SwapWord(std::uint8_t* p) { std::swap(p[0], p[1]); }

// The header fields after the scan: defaults where the caller left them empty, and
// the description code and probable causes turned high byte first.
void ApplyDefaults(AlertWorkArea& w) {
  if (w.alertType == 0) w.alertType = kDefaultAlertType;
  if (support::Load16(w.descriptionCode) == 0) {
    support::Store16(w.descriptionCode, kDefaultDescription, support::kHighFirst);
  } else {
    SwapWord(w.descriptionCode);
  }
  if (w.probableCauseCount > QORDD_MAX_PROBABLE_CAUSES) {
    AlertDiagnostic(QORDD_DIAG_PROBABLE_CAUSE_COUNT, w.probableCauseCount);
    w.probableCauseCount = 0;
  }
  if (w.probableCauseCount == 0) {
    w.probableCauseCount = 1;
    support::Store16<0>(w.probableCauses, kDefaultProbableCause, support::kHighFirst);
  } else {
    for (int i = 0; i < w.probableCauseCount; ++i) SwapWord(w.probableCauses + 2 * i);
  }
}

}  // namespace

// Each byte is written once: the fields derived from the host text area are written
// whole below, the host text area is kept, and only the rest is cleared. The host text
// area is the static work area's: a work area built elsewhere (in the record) takes a
// copy of it.
void ClearWorkArea(AlertWorkArea& w) {
  ClearBytes(w, offsetof(AlertWorkArea, reserved47), offsetof(AlertWorkArea, text25));
  ClearBytes(w, offsetof(AlertWorkArea, reserved91), offsetof(AlertWorkArea, hostTextArea));
  ClearBytes(w, offsetof(AlertWorkArea, reserved9440), sizeof w);
  const std::uint8_t* h = Work().hostTextArea;
  if (&w != &Work()) std::memcpy(w.hostTextArea, h, sizeof w.hostTextArea);
  support::StoreFar(w.ownAddress, WorkAddress());

  support::Store16(w.one, 1);
  std::memcpy(w.hostBytes, h + host::kBytes.at, sizeof w.hostBytes);
  support::ToEbcdicBytes(w.text489, h + host::kText489.at, sizeof w.text489);
  support::ToEbcdicBytes(w.text10, h + host::kText10.at, sizeof w.text10);
  support::ToEbcdicBytes(w.text522, h + host::kText522.at, sizeof w.text522);
  support::ToEbcdicBytes(w.text25, h + host::kText25.at, sizeof w.text25);
  // Nothing fills the host text area, so these lengths stay within their fields;
  // longer ones would be cut to the field.
  const auto l1 = static_cast<std::uint16_t>(strnlen(reinterpret_cast<const char*>(h + host::kText54.at), kLongText));
  support::Store16(w.length54, l1);
  support::ToEbcdicBytes(w.text54, h + host::kText54.at, l1);
  const auto l2 = static_cast<std::uint16_t>(
      std::min<std::size_t>(support::Load16<host::kLength354.at>(w.hostTextArea), kShortText));
  support::Store16(w.length354, l2);
  support::ToEbcdicBytes(w.text354, h + host::kText354.at, l2);
  w.blockFlag = h[host::kFlag.at];
  support::ToEbcdicBytes(w.text513, h + host::kText513.at, sizeof w.text513);
}

void TakeSubvectorData(const AlertHeader& h, AlertWorkArea& w) {
  const support::FarPtr at = h.Far<offsetof(CallerHeader, subvectors)>();
  if (at.IsNull()) return;
  const support::Reached data = support::Probe(at);
  if (data.Empty()) {
    AlertDiagnostic(QORDD_DIAG_SUBVECTORS_UNREADABLE, at.offset);
    return;
  }
  const std::uint32_t limit = std::min<std::uint32_t>(data.Length(), kSubvectorDataSize);
  // Copied in one access as far as the limit, and walked in the copy; only a walk that
  // comes to the limit with the reach going on reads one more length byte.
  data.CopyOut(0, std::span(w.subvectorData, limit));
  std::uint32_t position = 0;
  // Whole subvectors only, up to the first length byte of zero or the end of the reach.
  while (const std::optional<std::uint8_t> length = position < limit ? std::optional(w.subvectorData[position])
                                                                     : data.Byte(position)) {
    const SubvectorFit fit = FitOf(*length, limit - position);
    if (fit == SubvectorFit::kEnd) break;
    if (fit == SubvectorFit::kOverruns) {
      AlertDiagnostic(QORDD_DIAG_SUBVECTOR_BEYOND_LIMIT, static_cast<std::uint16_t>(position + *length));
      break;
    }
    position += *length;
  }
  support::Store16(w.subvectorLength, static_cast<std::uint16_t>(position));
  std::memset(w.subvectorData + position, 0, limit - position);  // only whole subvectors are taken
}

std::uint16_t BuildAlert(support::FarPtr block, AlertWorkArea& w) { return BuildAlert(support::Probe(block), w); }

std::uint16_t BuildAlert(const support::Reached& reached, AlertWorkArea& w) {
  ClearWorkArea(w);
  const std::optional<support::Fixed<CallerHeader>> header = reached.As<CallerHeader>();
  if (!header) {
    AlertDiagnostic(QORDD_DIAG_BLOCK_TOO_SHORT, static_cast<std::uint16_t>(reached.Length()));
    return 0;
  }
  const AlertHeader h = header->Take();
  const std::uint16_t eye = h.Word<offsetof(CallerHeader, eye_catcher)>();
  if (eye != kGa && eye != kIn && eye != kAp) {
    AlertDiagnostic(QORDD_DIAG_EYE_CATCHER, eye);
    return 0;
  }
  std::memcpy(&w.alertType, h.bytes + kFieldsFrom, kFieldsCount);
  if (eye == kIn) w.blockFlag = kInBlockFlag;
  if (eye != kGa) w.causeRecordCount = 0;  // only a GA block brings cause records
  TakeSubvectorData(h, w);
  ScanSubvectors(w);
  ApplyDefaults(w);

  if (w.causeRecordCount > QORDD_MAX_CAUSE_RECORDS) {
    AlertDiagnostic(QORDD_DIAG_CAUSE_RECORD_COUNT, w.causeRecordCount);
    w.causeRecordCount = 0;
  }
  if (w.causeRecordCount == 0) {
    DefaultFailureCause(w);
  } else if (BuildCauseBlocks(h, w) == 0) {
    return 0;
  }
  return 1;
}

}  // namespace alert
