#include <cstring>
#include <span>

#include "alert/build_steps.h"
#include "alert/diagnostic.h"
#include "qordd/alert_diagnostics.h"
#include "support/byte_order.h"
#include "support/ebcdic.h"

namespace alert {

namespace {

// Where the fields of a caller's cause and qualifier records lie.
namespace cause {
constexpr std::size_t kKind = offsetof(CallerCauseRecord, kind);
constexpr std::size_t kFirstCount = offsetof(CallerCauseRecord, first_count);
constexpr std::size_t kFirst = offsetof(CallerCauseRecord, first);
constexpr std::size_t kSecondCount = offsetof(CallerCauseRecord, second_count);
constexpr std::size_t kSecond = offsetof(CallerCauseRecord, second);
constexpr std::size_t kQualifierCount = offsetof(CallerCauseRecord, qualifier_count);
constexpr std::size_t kQualifiers = offsetof(CallerCauseRecord, qualifiers);
constexpr std::size_t kListSize = sizeof(CallerCauseRecord::first);
static_assert(kListSize == 2 * kCodePoints && sizeof(CallerCauseRecord::second) == kListSize);
}  // namespace cause
namespace qualifier {
constexpr std::size_t kId = offsetof(CallerQualifierRecord, id);
constexpr std::size_t kType = offsetof(CallerQualifierRecord, type);
constexpr std::size_t kData = offsetof(CallerQualifierRecord, data);
}  // namespace qualifier

// The bytes that must be readable at a qualifier's data, whatever it holds: a length
// byte and a whole slot's worth of data.
struct QualifierData {
  std::uint8_t bytes[QORDD_QUALIFIER_DATA_REACH];
};
static_assert(sizeof(QualifierData) == 1 + kQualifierData);

// Into a slot already cleared.
void Fallback(QualifierSlot& s) { std::memcpy(&s, kFallbackSlot, sizeof kFallbackSlot); }

// A count above its limit is reported and taken as `taken`.
std::uint8_t Capped(std::uint8_t count, std::uint8_t limit, std::uint8_t taken, std::uint16_t code) {
  if (count <= limit) return count;
  AlertDiagnostic(code, count);
  return taken;
}

// A text qualifier: converted to EBCDIC when a NUL lies within its reach.
// The slot's worth is copied first; only a text with no NUL in it is searched on
// through the rest of its reach.
void TakeText(QualifierSlot& s, const support::Fixed<QualifierData>& data) {
  const QualifierData text = data.Copy();
  const void* nul = std::memchr(text.bytes, 0, sizeof text.bytes);
  const std::optional<std::uint32_t> found = nul != nullptr ? std::optional(static_cast<std::uint32_t>(
                                                                  static_cast<const std::uint8_t*>(nul) - text.bytes))
                                                            : data.Reach().Find(0, sizeof text.bytes);
  if (!found) {
    AlertDiagnostic(QORDD_DIAG_TEXT_UNTERMINATED, data.Pointer().offset);
    return;
  }
  std::uint32_t length = *found;
  if (length > kQualifierData) {
    AlertDiagnostic(QORDD_DIAG_TEXT_TOO_LONG, static_cast<std::uint16_t>(length));
    length = kQualifierData;
  }
  s.length = static_cast<std::uint8_t>(length);
  support::ToEbcdicBytes(s.data, text.bytes, length);
  s.encoding = kEbcdicTextEncoding;
}

// A bytes qualifier: its length byte and that many bytes, at most a slot's worth.
void TakeBytes(QualifierSlot& s, const support::Fixed<QualifierData>& data) {
  const QualifierData counted = data.Copy();
  std::uint8_t length = counted.bytes[0];
  if (length > kQualifierData) {
    AlertDiagnostic(QORDD_DIAG_DATA_TOO_LONG, length);
    length = kQualifierData;
  }
  s.length = length;
  std::memcpy(s.data, counted.bytes + 1, length);
  s.encoding = 0x00;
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

void FillQualifierSlot(QualifierSlot& s, const QualifierCursor& cursor) {
  // Written whole: a later record of the same kind may fill a slot an earlier one
  // filled, and nothing of that earlier qualifier may show beyond this one's length.
  std::memset(&s, 0, sizeof s);
  const std::uint32_t at = kQualifierRecordSize * cursor.next;
  // The cursor hands out no more records than it copied.
  const std::span<const std::uint8_t> z = cursor.readable && at < sizeof cursor.copied
                                              ? std::span<const std::uint8_t>(cursor.copied + at, kQualifierRecordSize)
                                              : std::span<const std::uint8_t>();
  // The data must be readable for a whole slot's worth, whatever it holds.
  const std::optional<support::FarPtr> dataAt = support::LoadFar(z, qualifier::kData);
  const auto data = dataAt ? support::ProbeFixed<QualifierData>(*dataAt)
                           : std::optional<support::Fixed<QualifierData>>{};
  if (!data) {
    // The record's offset word as the caller's pointer arithmetic gives it.
    AlertDiagnostic(QORDD_DIAG_QUALIFIER_UNREADABLE, static_cast<std::uint16_t>(cursor.records.Pointer().offset + at));
    Fallback(s);
    return;
  }
  s.identifier = z[qualifier::kId];
  s.encoding = z[qualifier::kType];
  switch (s.encoding) {
    case QORDD_QUALIFIER_TEXT: TakeText(s, *data); return;
    case QORDD_QUALIFIER_BYTES: TakeBytes(s, *data); return;
    default: AlertDiagnostic(QORDD_DIAG_QUALIFIER_TYPE, s.encoding); return;
  }
}

void FillCodePointList(QualifierCursor& cursor, std::uint8_t count,
                       std::span<const std::uint8_t, 2 * kCodePoints> source,
                       std::uint8_t (&destination)[2 * kCodePoints], std::uint8_t firstIndex, QualifierSlot* slots) {
  for (std::uint8_t i = 0; i < count; ++i) {  // count is at most kCodePoints
    const std::uint16_t c = *support::Load16(source, 2u * i, support::kHighFirst);
    support::Store16(destination, 2u * i, c);
    const int q = QualifierCount(c);
    // A code point that wants more than is left gets none; a later one may still fit.
    if (q == 0 || cursor.available < q) continue;
    for (int j = 0; j < q; ++j) {
      FillQualifierSlot(slots[3 * (firstIndex + i) + j], cursor);
      ++cursor.next;
    }
    cursor.available = static_cast<std::uint8_t>(cursor.available - q);
  }
}

void FillCauseBlock(CauseBlock& b, const support::Snapshot<CallerCauseRecord>& r, CauseDefaults defaults) {
  const std::uint8_t declared = r.Byte<cause::kQualifierCount>();
  b.firstCount = Capped(r.Byte<cause::kFirstCount>(), kCodePoints, kCodePoints, QORDD_DIAG_FIRST_COUNT);
  b.secondCount = Capped(r.Byte<cause::kSecondCount>(), kCodePoints, kCodePoints, QORDD_DIAG_SECOND_COUNT);
  b.qualifierCount = Capped(declared, QORDD_MAX_QUALIFIERS, 0, QORDD_DIAG_QUALIFIER_COUNT);

  QualifierCursor cursor{support::Probe(r.Far<cause::kQualifiers>())};
  cursor.readable = cursor.records.Covers(kQualifierRecordSize * declared);
  if (!cursor.readable) AlertDiagnostic(QORDD_DIAG_QUALIFIERS_UNREADABLE, 0);
  cursor.available = b.qualifierCount;
  if (cursor.readable)  // within the records just found readable: at most the declared count
    cursor.records.CopyOut(0, std::span(cursor.copied, kQualifierRecordSize * cursor.available));

  FillCodePointList(cursor, b.firstCount, r.Span<cause::kFirst, cause::kListSize>(), b.firstList, 0, b.slots);
  FillCodePointList(cursor, b.secondCount, r.Span<cause::kSecond, cause::kListSize>(), b.secondList, kCodePoints,
                    b.slots);
  if (cursor.available > 0)
    AlertDiagnostic(QORDD_DIAG_QUALIFIERS_LEFT_OVER,
                    static_cast<std::uint16_t>(cursor.available << 8 | b.qualifierCount));
  if (b.firstCount == 0) {
    support::Store16<0>(b.firstList, defaults.first);
    b.firstCount = 1;
  }
  if (b.secondCount == 0) {
    support::Store16<0>(b.secondList, defaults.second);
    b.secondCount = 1;
  }
}

int BuildCauseBlocks(const AlertHeader& header, AlertWorkArea& w) {
  const support::FarPtr at = header.Far<offsetof(CallerHeader, cause_records)>();
  const std::uint8_t n = w.causeRecordCount;
  const support::Reached array = support::Probe(at);
  if (!array.Covers(kCausePointerSize * n)) {
    AlertDiagnostic(QORDD_DIAG_CAUSE_ARRAY_UNREADABLE, at.offset);
    return 0;
  }
  // The pointers, copied out in one access: within the n entries just found readable.
  std::uint8_t pointers[kCausePointerSize * QORDD_MAX_CAUSE_RECORDS];
  const std::span<std::uint8_t> taken(pointers, kCausePointerSize * n);
  array.CopyOut(0, taken);
  for (std::uint8_t i = 0; i < n; ++i) {
    const support::FarPtr q = *support::LoadFar(taken, kCausePointerSize * i);
    const auto record = support::ProbeFixed<CallerCauseRecord>(q);
    if (!record) {
      AlertDiagnostic(QORDD_DIAG_CAUSE_RECORD_UNREADABLE, i);
      continue;
    }
    const support::Snapshot<CallerCauseRecord> r = record->Take();
    std::uint8_t kind = r.Byte<cause::kKind>();
    if (kind > QORDD_CAUSE_INSTALL) {
      AlertDiagnostic(QORDD_DIAG_CAUSE_KIND, kind);
      kind = QORDD_CAUSE_FAILURE;
    }
    const CauseKind& k = CauseKindByKind(kind);
    NoteCauseKind(w, k.key);
    FillCauseBlock(BlockOf(w, k), r, k.defaults);
  }
  return 1;
}

}  // namespace alert
