#include <algorithm>
#include <cstring>

#include "alert/builder.h"
#include "alert/diagnostic.h"
#include "support/ebcdic.h"
#include "support/far_memory.h"

namespace alert {

namespace {

constexpr std::uint8_t kInFlag = 0x49;  // the host-code letter I
constexpr std::uint16_t kDefaultDescription = 0x2100;
constexpr std::uint16_t kDefaultProbableCause = 0x1001;
constexpr std::uint8_t kMaxProbableCauses = 5;
constexpr std::uint8_t kMaxCauseRecords = 3;
constexpr std::size_t kLongText = 300;
constexpr std::size_t kShortText = 133;

namespace header {
constexpr int kFieldsFrom = 2, kFieldsCount = 15, kCauseRecords = 16, kSubvectors = 21;
}

std::uint16_t EyeCatcher(const AlertHeader& h) { return static_cast<std::uint16_t>(h.bytes[0] | h.bytes[1] << 8); }
constexpr std::uint16_t Letters(char a, char b) { return static_cast<std::uint16_t>(a | b << 8); }

void PutHighFirst(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

void SwapWord(std::uint8_t* p) { std::swap(p[0], p[1]); }

// The header fields after the scan: defaults where the caller left them empty, and
// the description code and probable causes turned high byte first.
void ApplyDefaults(AlertWorkArea& w) {
  if (w.alertType == 0) w.alertType = 1;
  if (Get16(w.descriptionCode) == 0) {
    PutHighFirst(w.descriptionCode, kDefaultDescription);
  } else {
    SwapWord(w.descriptionCode);
  }
  if (w.probableCauseCount > kMaxProbableCauses) {
    AlertDiagnostic(diag::kProbableCauseCount, w.probableCauseCount);
    w.probableCauseCount = 0;
  }
  if (w.probableCauseCount == 0) {
    w.probableCauseCount = 1;
    PutHighFirst(w.probableCauses, kDefaultProbableCause);
  } else {
    for (int i = 0; i < w.probableCauseCount; ++i) SwapWord(w.probableCauses + 2 * i);
  }
}

}  // namespace

void ClearWorkArea(AlertWorkArea& w) {
  std::uint8_t hostText[sizeof w.hostTextArea];
  std::memcpy(hostText, w.hostTextArea, sizeof hostText);
  std::memset(&w, 0, sizeof w);
  PutFar(w.ownAddress, WorkAddress());
  std::memcpy(w.hostTextArea, hostText, sizeof hostText);
  const std::uint8_t* h = w.hostTextArea;

  Put16(w.one, 1);
  std::memcpy(w.hostBytes, h, sizeof w.hostBytes);
  support::ToEbcdicBytes(w.text489, h + 489, sizeof w.text489);
  support::ToEbcdicBytes(w.text10, h + 10, sizeof w.text10);
  support::ToEbcdicBytes(w.text522, h + 522, sizeof w.text522);
  support::ToEbcdicBytes(w.text25, h + 25, sizeof w.text25);
  // Nothing fills the host text area, so these lengths stay within their fields;
  // longer ones would be cut to the field.
  const auto l1 = static_cast<std::uint16_t>(strnlen(reinterpret_cast<const char*>(h + 54), kLongText));
  Put16(w.length54, l1);
  support::ToEbcdicBytes(w.text54, h + 54, l1);
  const auto l2 = static_cast<std::uint16_t>(std::min<std::size_t>(Get16(h + 487), kShortText));
  Put16(w.length354, l2);
  support::ToEbcdicBytes(w.text354, h + 354, l2);
  w.blockFlag = h[52];
  support::ToEbcdicBytes(w.text513, h + 513, sizeof w.text513);
}

void TakeSubvectorData(const AlertHeader& h, AlertWorkArea& w) {
  const support::FarPtr data = h.Far(header::kSubvectors);
  if (data.IsNull()) return;
  const std::uint32_t reach = support::ReachableLength(data);
  if (reach == 0) {
    AlertDiagnostic(diag::kSubvectorsUnreadable, data.offset);
    return;
  }
  const std::uint32_t limit = std::min<std::uint32_t>(reach, kSubvectorDataSize);
  std::uint32_t position = 0;
  while (position != reach) {
    const std::uint8_t length = support::FarByte(support::FarPtr{static_cast<std::uint16_t>(data.offset + position), data.selector});
    if (length == 0) break;
    if (position + length > limit) {
      AlertDiagnostic(diag::kSubvectorBeyondLimit, static_cast<std::uint16_t>(position + length));
      break;
    }
    position += length;
  }
  Put16(w.subvectorLength, static_cast<std::uint16_t>(position));
  support::CopyFromFar(w.subvectorData, data, static_cast<std::uint16_t>(position));
}

std::uint16_t BuildAlert(support::FarPtr block, AlertWorkArea& w) {
  ClearWorkArea(w);
  const std::uint32_t reach = support::ReachableLength(block);
  if (reach < kHeaderSize) {
    AlertDiagnostic(diag::kBlockTooShort, static_cast<std::uint16_t>(reach));
    return 0;
  }
  AlertHeader h;
  support::CopyFromFar(h.bytes, block, kHeaderSize);
  const std::uint16_t eye = EyeCatcher(h);
  if (eye == Letters('I', 'N')) w.blockFlag = kInFlag;
  if (eye == Letters('I', 'N') || eye == Letters('A', 'P')) {
    h.bytes[header::kCauseRecords] = 0;  // only a GA block brings cause records
  } else if (eye != Letters('G', 'A')) {
    AlertDiagnostic(diag::kEyeCatcher, eye);
    return 0;
  }
  std::memcpy(&w.alertType, h.bytes + header::kFieldsFrom, header::kFieldsCount);
  TakeSubvectorData(h, w);
  ScanSubvectors(w);
  ApplyDefaults(w);

  if (w.causeRecordCount > kMaxCauseRecords) {
    AlertDiagnostic(diag::kCauseRecordCount, w.causeRecordCount);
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
