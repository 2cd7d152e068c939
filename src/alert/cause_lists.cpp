#include <cstring>

#include "alert/builder.h"
#include "alert/diagnostic.h"
#include "support/ebcdic.h"
#include "support/far_memory.h"

namespace alert {

namespace {

constexpr std::uint32_t kCauseRecordSize = 28;
constexpr std::uint32_t kQualifierRecordSize = 6;
constexpr std::uint32_t kQualifierDataReach = 45;
constexpr std::uint8_t kMaxQualifiers = 30;
constexpr std::uint8_t kEbcdicText = 0x11;

struct CauseKind {
  std::uint8_t key;
  CauseBlock AlertWorkArea::*block;
  std::uint16_t firstDefault, secondDefault;
};
// By kind byte: 0 failure, 1 user, 2 install causes.
constexpr CauseKind kKinds[] = {{0x96, &AlertWorkArea::failureCauses, 0x0010, 0xE130},
                                {0x94, &AlertWorkArea::userCauses, 0x0071, 0x0013},
                                {0x95, &AlertWorkArea::installCauses, 0xE113, 0x0015}};

support::FarPtr At(support::FarPtr p, std::uint32_t offset) {
  return support::FarPtr{static_cast<std::uint16_t>(p.offset + offset), p.selector};
}

// Into a slot already cleared.
void Fallback(QualifierSlot& s) {
  s.identifier = 0x11;
  s.encoding = 0x00;
  s.length = 1;
  s.data[0] = 0x6F;  // a question mark in EBCDIC
}

// A count above its limit is reported and taken as `taken`.
std::uint8_t Capped(std::uint8_t count, std::uint8_t limit, std::uint8_t taken, std::uint16_t code) {
  if (count <= limit) return count;
  AlertDiagnostic(code, count);
  return taken;
}

}  // namespace

int QualifierCount(std::uint16_t codePoint) {
  switch (codePoint >> 12) {
    case 0xA:
    case 0xB: return 1;
    case 0xC: return 2;
    case 0xD: return 3;
    default: return 0;
  }
}

void FillQualifierSlot(QualifierSlot& s, support::FarPtr z, bool readable) {
  // Written whole: a later record of the same kind may fill a slot an earlier one
  // filled, and nothing of that earlier qualifier may show beyond this one's length.
  std::memset(&s, 0, sizeof s);
  std::uint8_t record[kQualifierRecordSize] = {};
  const bool recordReadable = readable && support::ReachableLength(z) >= kQualifierRecordSize;
  if (recordReadable) support::CopyFromFar(record, z, kQualifierRecordSize);
  const support::FarPtr data = support::FarPtrAt(record + 2);
  // The data must be readable for a whole slot's worth, whatever it holds.
  if (!recordReadable || support::ReachableLength(data) < kQualifierDataReach) {
    AlertDiagnostic(diag::kQualifierUnreadable, z.offset);
    Fallback(s);
    return;
  }
  s.identifier = record[0];
  s.encoding = record[1];
  switch (record[1]) {
    case 1: {
      const std::int32_t found = support::TerminatedLength(data);
      if (found < 0) {
        AlertDiagnostic(diag::kTextUnterminated, data.offset);
        return;
      }
      auto length = static_cast<std::uint16_t>(found);
      if (length > kQualifierData) {
        AlertDiagnostic(diag::kTextTooLong, length);
        length = kQualifierData;
      }
      s.length = static_cast<std::uint8_t>(length);
      support::ToEbcdicNear(s.data, data, length);
      s.encoding = kEbcdicText;
      return;
    }
    case 0: {
      std::uint8_t length = support::FarByte(data);
      if (length > kQualifierData) {
        AlertDiagnostic(diag::kDataTooLong, length);
        length = kQualifierData;
      }
      s.length = length;
      support::CopyFromFar(s.data, At(data, 1), length);
      s.encoding = 0x00;
      return;
    }
    default:
      AlertDiagnostic(diag::kQualifierType, record[1]);
      return;
  }
}

void FillCodePointList(QualifierCursor& cursor, std::uint8_t count, const std::uint8_t* source,
                       std::uint8_t* destination, std::uint8_t firstIndex, QualifierSlot* slots) {
  for (std::uint8_t i = 0; i < count; ++i) {
    const auto c = static_cast<std::uint16_t>(source[2 * i] << 8 | source[2 * i + 1]);
    Put16(destination + 2 * i, c);
    const int q = QualifierCount(c);
    // A code point that wants more than is left gets none; a later one may still fit.
    if (q == 0 || cursor.available < q) continue;
    for (int j = 0; j < q; ++j) {
      FillQualifierSlot(slots[3 * (firstIndex + i) + j], At(cursor.records, kQualifierRecordSize * cursor.next),
                        cursor.readable);
      ++cursor.next;
    }
    cursor.available = static_cast<std::uint8_t>(cursor.available - q);
  }
}

void FillCauseBlock(CauseBlock& b, support::FarPtr q, std::uint16_t firstDefault, std::uint16_t secondDefault) {
  std::uint8_t r[kCauseRecordSize];
  support::CopyFromFar(r, q, kCauseRecordSize);
  b.firstCount = Capped(r[1], kCodePoints, kCodePoints, diag::kFirstCount);
  b.secondCount = Capped(r[12], kCodePoints, kCodePoints, diag::kSecondCount);
  b.qualifierCount = Capped(r[23], kMaxQualifiers, 0, diag::kQualifierCount);

  QualifierCursor cursor;
  cursor.records = support::FarPtrAt(r + 24);
  cursor.readable = support::ReachableLength(cursor.records) >= kQualifierRecordSize * r[23];
  if (!cursor.readable) AlertDiagnostic(diag::kQualifiersUnreadable, 0);
  cursor.available = b.qualifierCount;

  FillCodePointList(cursor, b.firstCount, r + 2, b.firstList, 0, b.slots);
  FillCodePointList(cursor, b.secondCount, r + 13, b.secondList, 5, b.slots);
  if (cursor.available > 0)
    AlertDiagnostic(diag::kQualifiersLeftOver, static_cast<std::uint16_t>(cursor.available << 8 | b.qualifierCount));
  if (b.firstCount == 0) {
    Put16(b.firstList, firstDefault);
    b.firstCount = 1;
  }
  if (b.secondCount == 0) {
    Put16(b.secondList, secondDefault);
    b.secondCount = 1;
  }
}

int BuildCauseBlocks(const AlertHeader& header, AlertWorkArea& w) {
  const support::FarPtr array = header.Far(17);
  const std::uint8_t n = w.causeRecordCount;
  if (support::ReachableLength(array) < 4u * n) {
    AlertDiagnostic(diag::kCauseArrayUnreadable, array.offset);
    return 0;
  }
  for (std::uint8_t i = 0; i < n; ++i) {
    support::FarPtr q;
    support::CopyFromFar(&q, At(array, 4u * i), sizeof q);
    if (support::ReachableLength(q) < kCauseRecordSize) {
      AlertDiagnostic(diag::kCauseRecordUnreadable, i);
      continue;
    }
    std::uint8_t kind = support::FarByte(q);
    if (kind > 2) {
      AlertDiagnostic(diag::kCauseKind, kind);
      kind = 0;
    }
    const CauseKind& k = kKinds[kind];
    NoteCauseKind(w, k.key);
    FillCauseBlock(w.*k.block, q, k.firstDefault, k.secondDefault);
  }
  return 1;
}

}  // namespace alert
