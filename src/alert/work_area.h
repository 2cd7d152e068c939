#pragma once
// The alert work area: 9511 bytes into which one alert block is built, copied whole
// into the record under key 0x0406 and read by the reading process at these offsets.
// Every field is bytes: integers are assembled by their stated byte order, so the
// layout has no padding and no alignment of its own.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <span>

#include "qordd/alert_block.h"
#include "support/byte_order.h"
#include "support/data_segment.h"
#include "support/far_ptr.h"

namespace alert {

inline constexpr std::size_t kWorkAreaSize = 9511;
inline constexpr std::size_t kSubvectorDataSize = 500;
inline constexpr std::size_t kOtherSubvectors = 16;
inline constexpr std::size_t kSubvectorSlotSize = 255;
inline constexpr std::size_t kQualifierData = 44;
inline constexpr std::size_t kQualifierSlots = 30;
inline constexpr std::size_t kCodePoints = 5;

// A qualifier slot's encoding byte for a text converted to EBCDIC; 0x00 is bytes, and
// anything else is the caller's own type byte.
inline constexpr std::uint8_t kEbcdicTextEncoding = 0x11;

struct QualifierSlot {
  std::uint8_t identifier;
  std::uint8_t encoding;  // kEbcdicTextEncoding, 0x00 bytes, else the caller's type byte
  std::uint8_t zero;
  std::uint8_t length;  // 0 to 44
  std::uint8_t data[kQualifierData];
};
static_assert(sizeof(QualifierSlot) == 48);
static_assert(offsetof(QualifierSlot, length) == 3 && offsetof(QualifierSlot, data) == 4);

// What fills the slot of a qualifier that could not be read: identifier 0x11, encoding
// 0 and one byte of data, an EBCDIC question mark; the rest of the slot stays zero.
inline constexpr std::uint8_t kFallbackSlot[] = {0x11, 0x00, 0x00, 0x01, 0x6F};
static_assert(sizeof kFallbackSlot == offsetof(QualifierSlot, data) + 1);

// A slot is the fallback when it holds the fallback's bytes and nothing after them: a
// qualifier of its own that happens to begin so goes on with other bytes.
constexpr bool IsFallbackSlot(std::span<const std::uint8_t, sizeof(QualifierSlot)> slot) {
  for (std::size_t i = 0; i < slot.size(); ++i)
    if (slot[i] != (i < sizeof kFallbackSlot ? kFallbackSlot[i] : 0)) return false;
  return true;
}

struct CauseBlock {
  std::uint8_t firstCount;                   // 1 to 5
  std::uint8_t secondCount;                  // 1 to 5
  std::uint8_t qualifierCount;               // as declared, 0 to 30
  std::uint8_t firstList[2 * kCodePoints];   // host order
  std::uint8_t secondList[2 * kCodePoints];  // host order
  QualifierSlot slots[kQualifierSlots];      // code point n, qualifier j: slot 3n + j
};
static_assert(sizeof(CauseBlock) == 1463);
static_assert(offsetof(CauseBlock, firstList) == 3 && offsetof(CauseBlock, secondList) == 13);
static_assert(offsetof(CauseBlock, slots) == 23);

// Where the host text area's fields lie in it, and how wide each is: the clearing step
// derives the work area's text fields from them.
namespace host {
struct Field {
  std::size_t at, size;
};
inline constexpr Field kBytes{0, 8};
inline constexpr Field kText10{10, 9};
inline constexpr Field kText25{25, 8};
inline constexpr Field kFlag{52, 1};
inline constexpr Field kText54{54, 300};  // NUL-terminated, at most its size
inline constexpr Field kText354{354, 133};
inline constexpr Field kLength354{487, 2};  // the length of kText354, host order
inline constexpr Field kText489{489, 24};
inline constexpr Field kText513{513, 9};
inline constexpr Field kText522{522, 30};
inline constexpr std::size_t kSize = 553;
static_assert(kText522.at + kText522.size < kSize && kText354.at + kText354.size == kLength354.at);
}  // namespace host

// Subvector slots by key, in the order they lie in the work area.
enum SlotIndex : std::uint8_t {
  kSlot04,
  kSlot01,
  kSlot05,
  kSlot10,
  kSlot48,
  kSlot92,
  kSlot93,
  kSlot94,
  kSlot95,
  kSlot96,
  kSlotCount
};
// The key each slot files, by SlotIndex: the scan files by it, the decoder names by it.
// clang-format off
inline constexpr std::uint8_t kSlotKeys[kSlotCount] = {
    0x04, 0x01, 0x05, 0x10, 0x48,
    QORDD_SUBVECTOR_GENERIC_ALERT, QORDD_SUBVECTOR_PROBABLE_CAUSES, QORDD_SUBVECTOR_USER_CAUSES,
    QORDD_SUBVECTOR_INSTALL_CAUSES, QORDD_SUBVECTOR_FAILURE_CAUSES};
// clang-format on

// What a complete build stores where the caller left a field empty; the reader of a
// record tells a default from a given value by them.
inline constexpr std::uint8_t kDefaultAlertType = 1;
inline constexpr std::uint16_t kDefaultDescription = 0x2100;
inline constexpr std::uint16_t kDefaultProbableCause = 0x1001;
// The block flag of an IN block: the host-code letter I.
inline constexpr std::uint8_t kInBlockFlag = 0x49;

// The code points a cause block's empty lists get, by its kind.
struct CauseDefaults {
  std::uint16_t first, second;
};
inline constexpr CauseDefaults kFailureCauseDefaults{0x0010, 0xE130};
inline constexpr CauseDefaults kUserCauseDefaults{0x0071, 0x0013};
inline constexpr CauseDefaults kInstallCauseDefaults{0xE113, 0x0015};

struct AlertWorkArea {
  std::uint8_t ownAddress[4];  // the work area's own far address
  std::uint8_t one[2];         // the value 1, host order
  std::uint8_t hostBytes[8];   // host text area 0..7, unchanged
  std::uint8_t text489[24];    // EBCDIC of host text area 489..512
  std::uint8_t text10[9];      // EBCDIC of host text area 10..18
  std::uint8_t reserved47[6];
  std::uint8_t text25[8];    // EBCDIC of host text area 25..32
  std::uint8_t text522[30];  // EBCDIC of host text area 522..551
  std::uint8_t reserved91[1];
  std::uint8_t blockFlag;     // 0x49 for an IN block, else host text area 52
  std::uint8_t length54[2];   // L1, host order
  std::uint8_t text54[300];   // EBCDIC of the text at host text area 54
  std::uint8_t length354[2];  // L2, host order
  std::uint8_t text354[133];  // EBCDIC of host text area 354 on
  std::uint8_t alertType;
  std::uint8_t descriptionCode[2];               // high byte first
  std::uint8_t probableCauseCount;               // 1 to 5
  std::uint8_t probableCauses[2 * kCodePoints];  // high byte first
  std::uint8_t causeRecordCount;                 // 0 to 3
  CauseBlock userCauses;                         // key 0x94
  CauseBlock installCauses;                      // key 0x95
  CauseBlock failureCauses;                      // key 0x96
  std::uint8_t subvectorLength[2];               // host order, 0 to 500
  std::uint8_t subvectorData[kSubvectorDataSize];
  std::uint8_t otherCount[2];                    // host order, 0 to 16
  std::uint8_t otherList[4 * kOtherSubvectors];  // far addresses into the subvector data
  std::uint8_t reserved5502[4];
  std::uint8_t slots[kSlotCount][kSubvectorSlotSize];
  std::uint8_t reserved8056[2];
  std::uint8_t causeKindList[3];
  std::uint8_t reserved8061[817];
  std::uint8_t hostTextArea[host::kSize];  // survives the clearing of each build
  std::uint8_t text513[9];                 // EBCDIC of host text area 513..521
  std::uint8_t reserved9440[71];
};

static_assert(sizeof(AlertWorkArea) == kWorkAreaSize);
static_assert(alignof(AlertWorkArea) == 1);
static_assert(offsetof(AlertWorkArea, one) == 4 && offsetof(AlertWorkArea, hostBytes) == 6);
static_assert(offsetof(AlertWorkArea, text489) == 14 && offsetof(AlertWorkArea, text10) == 38);
static_assert(offsetof(AlertWorkArea, reserved47) == 47 && offsetof(AlertWorkArea, text25) == 53);
static_assert(offsetof(AlertWorkArea, text522) == 61 && offsetof(AlertWorkArea, reserved91) == 91);
static_assert(offsetof(AlertWorkArea, blockFlag) == 92 && offsetof(AlertWorkArea, length54) == 93);
static_assert(offsetof(AlertWorkArea, text54) == 95 && offsetof(AlertWorkArea, length354) == 395);
static_assert(offsetof(AlertWorkArea, text354) == 397 && offsetof(AlertWorkArea, alertType) == 530);
static_assert(offsetof(AlertWorkArea, descriptionCode) == 531 && offsetof(AlertWorkArea, probableCauseCount) == 533);
static_assert(offsetof(AlertWorkArea, probableCauses) == 534 && offsetof(AlertWorkArea, causeRecordCount) == 544);
static_assert(offsetof(AlertWorkArea, userCauses) == 545 && offsetof(AlertWorkArea, installCauses) == 2008);
static_assert(offsetof(AlertWorkArea, failureCauses) == 3471 && offsetof(AlertWorkArea, subvectorLength) == 4934);
static_assert(offsetof(AlertWorkArea, subvectorData) == 4936 && offsetof(AlertWorkArea, otherCount) == 5436);
static_assert(offsetof(AlertWorkArea, otherList) == 5438 && offsetof(AlertWorkArea, reserved5502) == 5502);
static_assert(offsetof(AlertWorkArea, slots) == 5506 && offsetof(AlertWorkArea, reserved8056) == 8056);
static_assert(offsetof(AlertWorkArea, causeKindList) == 8058 && offsetof(AlertWorkArea, reserved8061) == 8061);
static_assert(offsetof(AlertWorkArea, hostTextArea) == 8878 && offsetof(AlertWorkArea, text513) == 9431);
static_assert(offsetof(AlertWorkArea, reserved9440) == 9440);
// Each text field derived from the host text area is as wide as what it is derived from.
static_assert(
    sizeof AlertWorkArea::hostBytes == host::kBytes.size && sizeof AlertWorkArea::text10 == host::kText10.size &&
    sizeof AlertWorkArea::text25 == host::kText25.size && sizeof AlertWorkArea::text54 == host::kText54.size &&
    sizeof AlertWorkArea::text354 == host::kText354.size && sizeof AlertWorkArea::text489 == host::kText489.size &&
    sizeof AlertWorkArea::text513 == host::kText513.size && sizeof AlertWorkArea::text522 == host::kText522.size);

// The cause blocks, in the order they lie in the work area: the kind byte of the
// caller's cause records each is filled from, the key it files as, where it lies and
// the code points its empty lists get. The builder fills the blocks by it, and the
// readers of a work area name them by it.
struct CauseKind {
  std::uint8_t kind;  // enum qordd_cause_kind
  std::uint8_t key;
  std::size_t at;  // of its CauseBlock in the work area
  CauseDefaults defaults;
};
// clang-format off
inline constexpr CauseKind kCauseKinds[] = {
    {QORDD_CAUSE_USER, QORDD_SUBVECTOR_USER_CAUSES, offsetof(AlertWorkArea, userCauses), kUserCauseDefaults},
    {QORDD_CAUSE_INSTALL, QORDD_SUBVECTOR_INSTALL_CAUSES, offsetof(AlertWorkArea, installCauses), kInstallCauseDefaults},
    {QORDD_CAUSE_FAILURE, QORDD_SUBVECTOR_FAILURE_CAUSES, offsetof(AlertWorkArea, failureCauses), kFailureCauseDefaults}};
// clang-format on

// The row of a kind byte the builder takes, QORDD_CAUSE_INSTALL at most.
constexpr const CauseKind& CauseKindByKind(std::uint8_t kind) {
  std::size_t row = 0;
  while (row + 1 < std::size(kCauseKinds) && kCauseKinds[row].kind != kind) ++row;
  return kCauseKinds[row];
}
// The row of a subvector key; null for a key that is no cause kind's.
constexpr const CauseKind* CauseKindByKey(std::uint8_t key) {
  for (const CauseKind& k : kCauseKinds)
    if (k.key == key) return &k;
  return nullptr;
}
// The row of the cause block at `at` in the work area, where one of them begins.
constexpr const CauseKind& CauseKindAt(std::size_t at) {
  std::size_t row = 0;
  while (row + 1 < std::size(kCauseKinds) && kCauseKinds[row].at != at) ++row;
  return kCauseKinds[row];
}

// Every kind the builder takes has its row, the blocks lie one after another in the
// rows' order, and no two rows share a key.
constexpr bool CauseKindsInOrder() {
  for (std::uint8_t kind = 0; kind <= QORDD_CAUSE_INSTALL; ++kind)
    if (CauseKindByKind(kind).kind != kind) return false;
  for (std::size_t row = 1; row < std::size(kCauseKinds); ++row) {
    if (kCauseKinds[row].at != kCauseKinds[row - 1].at + sizeof(CauseBlock)) return false;
    for (std::size_t other = 0; other < row; ++other)
      if (kCauseKinds[other].key == kCauseKinds[row].key) return false;
  }
  return std::size(kCauseKinds) == QORDD_CAUSE_INSTALL + 1;
}
static_assert(CauseKindsInOrder());

// The cause block of a row in a work area.
inline CauseBlock& BlockOf(AlertWorkArea& w, const CauseKind& k) {
  return *std::launder(reinterpret_cast<CauseBlock*>(reinterpret_cast<std::uint8_t*>(&w) + k.at));
}
inline const CauseBlock& BlockOf(const AlertWorkArea& w, const CauseKind& k) {
  return *std::launder(reinterpret_cast<const CauseBlock*>(reinterpret_cast<const std::uint8_t*>(&w) + k.at));
}

// The one work area, in the driver's data segment, and its far address there.
inline AlertWorkArea& Work() { return support::InDataSegment<AlertWorkArea, support::layout::kAlertWorkArea>(); }
inline support::FarPtr WorkAddress() { return support::OwnData(support::layout::kAlertWorkArea.offset); }

// The far address of byte `at` (below kWorkAreaSize) of the work area: the work area lies whole within the data
// segment, so its offsets never pass the segment's last.
static_assert(std::uint32_t{support::layout::kAlertWorkArea.offset} + kWorkAreaSize <= 0x10000);
inline support::FarPtr WorkAddressOf(std::size_t at) {
  return support::OwnData(static_cast<std::uint16_t>(support::layout::kAlertWorkArea.offset + at));
}

// A host-order word field of the work area, for its readers outside the builder.
inline std::uint16_t Get16(const std::uint8_t (&field)[2]) { return support::Load16(field); }

}  // namespace alert
