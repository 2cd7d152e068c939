#pragma once
// The layout of the alert work area that key 0x0406 carries, as tables of fields
// (name, offset, width, kind); the decoder walks the bytes by them. The offsets and
// widths are those of the builder's own structures (alert/work_area.h), and each table
// is checked to cover its structure field after field, so that the reader cannot
// drift from the writer.
#include <cstddef>
#include <cstdint>

#include "alert/work_area.h"
#include "qordd/alert_block.h"

namespace cli::work_area {

enum class Kind {
  FarAddress,           // offset word, then selector word
  Byte,                 // a count, shown in decimal
  Code,                 // a byte code, shown in hexadecimal
  AlertType,            // the generic alert's alert type
  Word,                 // low byte first
  Constant,             // a word, low byte first, that is always `aux`
  DescriptionCode,      // the alert description code, high byte first
  Bytes,                // shown as hex
  BlockFlag,            // 0x49 for an IN block
  Ebcdic,               // EBCDIC text of the full width
  EbcdicCounted,        // EBCDIC text; its length is the word at `aux`
  Reserved,             // never written: zero
  CodePointsHighFirst,  // two bytes each; the count is the byte at `aux`
  CodePointsHost,       // two bytes each, low byte first; the count is the byte at `aux`
  CauseBlock,           // of the cause kind alert::kCauseKinds places there
  QualifierSlots,       // thirty slots of 48 bytes
  QualifierEncoding,
  QualifierData,  // its length is the byte at `aux`, its encoding the byte at offset 1
  SubvectorData,  // its length is the word at `aux`
  OtherList,      // far addresses into the subvector data; the count is the word at `aux`
  SubvectorSlot,  // the last subvector of key `aux`
  CauseKindList,
  CountFromOne,  // a count a complete build leaves at 1 or more
  CountUpTo,     // a count of at most `aux`
};
inline constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::CountUpTo) + 1;

struct Field {
  const char* name;   // stable, for JSON
  const char* label;  // for people
  std::uint16_t offset;
  std::uint16_t width;
  Kind kind;
  std::uint16_t aux = 0;
};

using Area = alert::AlertWorkArea;
using alert::CauseBlock;
using alert::QualifierSlot;

// Where a member of the builder's layout lies, and how wide it is: the tables take
// every offset and width from alert/work_area.h, never a number of their own.
#define QORDD_CLI_FIELD(type, member) \
  static_cast<std::uint16_t>(offsetof(type, member)), static_cast<std::uint16_t>(sizeof(type::member))
#define QORDD_CLI_AT(type, member) static_cast<std::uint16_t>(offsetof(type, member))
// A subvector slot's row, named by the key it keeps.
#define QORDD_CLI_SLOT(key)                                                                            \
  Field {                                                                                              \
    "slot_" #key, "subvector slot 0x" #key, SlotAt(alert::kSlot##key), kSlotSize, Kind::SubvectorSlot, \
        alert::kSlotKeys[alert::kSlot##key]                                                            \
  }

inline constexpr std::uint16_t kSize = sizeof(Area);
inline constexpr std::uint16_t kSlotSize = alert::kSubvectorSlotSize;

// The subvector slots in the order they lie, each with the key it keeps.
inline constexpr std::uint16_t SlotAt(alert::SlotIndex slot) {
  return static_cast<std::uint16_t>(offsetof(Area, slots) + slot * kSlotSize);
}

inline constexpr Field kWorkArea[] = {
    {"own_address", "own far address", QORDD_CLI_FIELD(Area, ownAddress), Kind::FarAddress},
    {"one", "constant", QORDD_CLI_FIELD(Area, one), Kind::Constant, 1},
    {"host_bytes", "host text area bytes 0-7", QORDD_CLI_FIELD(Area, hostBytes), Kind::Bytes},
    {"text_489", "host text 489-512 (EBCDIC)", QORDD_CLI_FIELD(Area, text489), Kind::Ebcdic},
    {"text_10", "host text 10-18 (EBCDIC)", QORDD_CLI_FIELD(Area, text10), Kind::Ebcdic},
    {"reserved_47", "reserved", QORDD_CLI_FIELD(Area, reserved47), Kind::Reserved},
    {"text_25", "host text 25-32 (EBCDIC)", QORDD_CLI_FIELD(Area, text25), Kind::Ebcdic},
    {"text_522", "host text 522-551 (EBCDIC)", QORDD_CLI_FIELD(Area, text522), Kind::Ebcdic},
    {"reserved_91", "reserved", QORDD_CLI_FIELD(Area, reserved91), Kind::Reserved},
    {"block_flag", "block flag", QORDD_CLI_FIELD(Area, blockFlag), Kind::BlockFlag},
    {"text_54_length", "host text 54 length", QORDD_CLI_FIELD(Area, length54), Kind::Word},
    {"text_54", "host text 54 (EBCDIC)", QORDD_CLI_FIELD(Area, text54), Kind::EbcdicCounted,
     QORDD_CLI_AT(Area, length54)},
    {"text_354_length", "host text 354 length", QORDD_CLI_FIELD(Area, length354), Kind::Word},
    {"text_354", "host text 354 (EBCDIC)", QORDD_CLI_FIELD(Area, text354), Kind::EbcdicCounted,
     QORDD_CLI_AT(Area, length354)},
    {"alert_type", "alert type", QORDD_CLI_FIELD(Area, alertType), Kind::AlertType},
    {"description_code", "alert description code", QORDD_CLI_FIELD(Area, descriptionCode), Kind::DescriptionCode},
    {"probable_cause_count", "probable cause count", QORDD_CLI_FIELD(Area, probableCauseCount), Kind::CountFromOne},
    {"probable_causes", "probable causes", QORDD_CLI_FIELD(Area, probableCauses), Kind::CodePointsHighFirst,
     QORDD_CLI_AT(Area, probableCauseCount)},
    {"cause_record_count", "cause records declared", QORDD_CLI_FIELD(Area, causeRecordCount), Kind::CountUpTo,
     QORDD_MAX_CAUSE_RECORDS},
    {"user_causes", "user causes", QORDD_CLI_FIELD(Area, userCauses), Kind::CauseBlock},
    {"install_causes", "install causes", QORDD_CLI_FIELD(Area, installCauses), Kind::CauseBlock},
    {"failure_causes", "failure causes", QORDD_CLI_FIELD(Area, failureCauses), Kind::CauseBlock},
    {"subvector_length", "subvector data length", QORDD_CLI_FIELD(Area, subvectorLength), Kind::Word},
    {"subvector_data", "subvector data", QORDD_CLI_FIELD(Area, subvectorData), Kind::SubvectorData,
     QORDD_CLI_AT(Area, subvectorLength)},
    {"other_count", "other subvector count", QORDD_CLI_FIELD(Area, otherCount), Kind::Word},
    {"other_subvectors", "other subvector list", QORDD_CLI_FIELD(Area, otherList), Kind::OtherList,
     QORDD_CLI_AT(Area, otherCount)},
    {"reserved_5502", "reserved", QORDD_CLI_FIELD(Area, reserved5502), Kind::Reserved},
    QORDD_CLI_SLOT(04),
    QORDD_CLI_SLOT(01),
    QORDD_CLI_SLOT(05),
    QORDD_CLI_SLOT(10),
    QORDD_CLI_SLOT(48),
    QORDD_CLI_SLOT(92),
    QORDD_CLI_SLOT(93),
    QORDD_CLI_SLOT(94),
    QORDD_CLI_SLOT(95),
    QORDD_CLI_SLOT(96),
    {"reserved_8056", "reserved", QORDD_CLI_FIELD(Area, reserved8056), Kind::Reserved},
    {"cause_kinds", "cause kind list", QORDD_CLI_FIELD(Area, causeKindList), Kind::CauseKindList},
    {"reserved_8061", "reserved", QORDD_CLI_FIELD(Area, reserved8061), Kind::Reserved},
    {"host_text_area", "host text area", QORDD_CLI_FIELD(Area, hostTextArea), Kind::Bytes},
    {"text_513", "host text 513-521 (EBCDIC)", QORDD_CLI_FIELD(Area, text513), Kind::Ebcdic},
    {"reserved_9440", "reserved", QORDD_CLI_FIELD(Area, reserved9440), Kind::Reserved},
};

inline constexpr std::uint16_t kCauseBlockSize = sizeof(CauseBlock);
inline constexpr Field kCauseBlock[] = {
    {"first_count", "first list count", QORDD_CLI_FIELD(CauseBlock, firstCount), Kind::CountFromOne},
    {"second_count", "second list count", QORDD_CLI_FIELD(CauseBlock, secondCount), Kind::CountFromOne},
    {"qualifier_count", "qualifiers declared", QORDD_CLI_FIELD(CauseBlock, qualifierCount), Kind::CountUpTo,
     QORDD_MAX_QUALIFIERS},
    {"first_list", "causes (first list)", QORDD_CLI_FIELD(CauseBlock, firstList), Kind::CodePointsHost,
     QORDD_CLI_AT(CauseBlock, firstCount)},
    {"second_list", "recommended actions (second list)", QORDD_CLI_FIELD(CauseBlock, secondList), Kind::CodePointsHost,
     QORDD_CLI_AT(CauseBlock, secondCount)},
    {"qualifier_slots", "qualifier slots", QORDD_CLI_FIELD(CauseBlock, slots), Kind::QualifierSlots},
};

inline constexpr std::uint16_t kQualifierSlotSize = sizeof(QualifierSlot);
inline constexpr std::uint16_t kQualifierSlots = alert::kQualifierSlots;
inline constexpr std::uint16_t kQualifierSlotsAt = offsetof(CauseBlock, slots);
inline constexpr Field kQualifierSlot[] = {
    {"identifier", "identifier", QORDD_CLI_FIELD(QualifierSlot, identifier), Kind::Code},
    {"encoding", "encoding", QORDD_CLI_FIELD(QualifierSlot, encoding), Kind::QualifierEncoding},
    {"zero", "zero", QORDD_CLI_FIELD(QualifierSlot, zero), Kind::Reserved},
    {"length", "length", QORDD_CLI_FIELD(QualifierSlot, length), Kind::Byte},
    {"data", "data", QORDD_CLI_FIELD(QualifierSlot, data), Kind::QualifierData, QORDD_CLI_AT(QualifierSlot, length)},
};

#undef QORDD_CLI_FIELD
#undef QORDD_CLI_AT
#undef QORDD_CLI_SLOT

// Each table covers its structure exactly, field after field.
template <std::size_t N>
constexpr bool Covers(const Field (&fields)[N], std::uint32_t size) {
  std::uint32_t at = 0;
  for (const Field& f : fields) {
    if (f.offset != at) return false;
    at += f.width;
  }
  return at == size;
}
static_assert(Covers(kWorkArea, kSize));
static_assert(Covers(kCauseBlock, kCauseBlockSize));
static_assert(Covers(kQualifierSlot, kQualifierSlotSize));

// Each cause block of the table lies where a row of alert::kCauseKinds places one.
constexpr bool CauseBlocksHaveTheirKinds() {
  for (const Field& f : kWorkArea)
    if (f.kind == Kind::CauseBlock && alert::CauseKindAt(f.offset).at != f.offset) return false;
  return true;
}
static_assert(CauseBlocksHaveTheirKinds());
static_assert(sizeof(Area::slots) == alert::kSlotCount * kSlotSize);

}  // namespace cli::work_area
