#pragma once
// The layout of the alert work area that key 0x0406 carries, as tables of fields
// (name, offset, width, kind); the decoder walks the bytes by them.
#include <cstdint>

namespace cli::work_area {

inline constexpr std::uint16_t kSize = 9511;

enum class Kind {
  FarAddress,           // offset word, then selector word
  Byte,                 // a count, shown in decimal
  Code,                 // a byte code, shown in hexadecimal
  Word,                 // low byte first
  Constant,             // a word, low byte first, that is always `aux`
  WordHighFirst,
  Bytes,                // shown as hex
  BlockFlag,            // 0x49 for an IN block
  Ebcdic,               // EBCDIC text of the full width
  EbcdicCounted,        // EBCDIC text; its length is the word at `aux`
  Reserved,             // never written: zero
  CodePointsHighFirst,  // two bytes each; the count is the byte at `aux`
  CodePointsHost,       // two bytes each, low byte first; the count is the byte at `aux`
  CauseBlock,           // for the cause key `aux`
  QualifierSlots,       // thirty slots of 48 bytes
  QualifierEncoding,
  QualifierData,        // its length is the byte at `aux`, its encoding the byte at offset 1
  SubvectorData,        // its length is the word at `aux`
  OtherList,            // far addresses into the subvector data; the count is the word at `aux`
  SubvectorSlot,        // the last subvector of key `aux`
  CauseKindList,
};
inline constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::CauseKindList) + 1;

struct Field {
  const char* name;   // stable, for JSON
  const char* label;  // for people
  std::uint16_t offset;
  std::uint16_t width;
  Kind kind;
  std::uint16_t aux = 0;
};

inline constexpr Field kWorkArea[] = {
    {"own_address", "own far address", 0, 4, Kind::FarAddress},
    {"one", "constant", 4, 2, Kind::Constant, 1},
    {"host_bytes", "host text area bytes 0-7", 6, 8, Kind::Bytes},
    {"text_489", "host text 489-512 (EBCDIC)", 14, 24, Kind::Ebcdic},
    {"text_10", "host text 10-18 (EBCDIC)", 38, 9, Kind::Ebcdic},
    {"reserved_47", "reserved", 47, 6, Kind::Reserved},
    {"text_25", "host text 25-32 (EBCDIC)", 53, 8, Kind::Ebcdic},
    {"text_522", "host text 522-551 (EBCDIC)", 61, 30, Kind::Ebcdic},
    {"reserved_91", "reserved", 91, 1, Kind::Reserved},
    {"block_flag", "block flag", 92, 1, Kind::BlockFlag},
    {"text_54_length", "host text 54 length", 93, 2, Kind::Word},
    {"text_54", "host text 54 (EBCDIC)", 95, 300, Kind::EbcdicCounted, 93},
    {"text_354_length", "host text 354 length", 395, 2, Kind::Word},
    {"text_354", "host text 354 (EBCDIC)", 397, 133, Kind::EbcdicCounted, 395},
    {"alert_type", "alert type", 530, 1, Kind::Code},
    {"description_code", "alert description code", 531, 2, Kind::WordHighFirst},
    {"probable_cause_count", "probable cause count", 533, 1, Kind::Byte},
    {"probable_causes", "probable causes", 534, 10, Kind::CodePointsHighFirst, 533},
    {"cause_record_count", "cause records declared", 544, 1, Kind::Byte},
    {"user_causes", "user causes", 545, 1463, Kind::CauseBlock, 0x94},
    {"install_causes", "install causes", 2008, 1463, Kind::CauseBlock, 0x95},
    {"failure_causes", "failure causes", 3471, 1463, Kind::CauseBlock, 0x96},
    {"subvector_length", "subvector data length", 4934, 2, Kind::Word},
    {"subvector_data", "subvector data", 4936, 500, Kind::SubvectorData, 4934},
    {"other_count", "other subvector count", 5436, 2, Kind::Word},
    {"other_subvectors", "other subvector list", 5438, 64, Kind::OtherList, 5436},
    {"reserved_5502", "reserved", 5502, 4, Kind::Reserved},
    {"slot_04", "subvector slot 0x04", 5506, 255, Kind::SubvectorSlot, 0x04},
    {"slot_01", "subvector slot 0x01", 5761, 255, Kind::SubvectorSlot, 0x01},
    {"slot_05", "subvector slot 0x05", 6016, 255, Kind::SubvectorSlot, 0x05},
    {"slot_10", "subvector slot 0x10", 6271, 255, Kind::SubvectorSlot, 0x10},
    {"slot_48", "subvector slot 0x48", 6526, 255, Kind::SubvectorSlot, 0x48},
    {"slot_92", "subvector slot 0x92", 6781, 255, Kind::SubvectorSlot, 0x92},
    {"slot_93", "subvector slot 0x93", 7036, 255, Kind::SubvectorSlot, 0x93},
    {"slot_94", "subvector slot 0x94", 7291, 255, Kind::SubvectorSlot, 0x94},
    {"slot_95", "subvector slot 0x95", 7546, 255, Kind::SubvectorSlot, 0x95},
    {"slot_96", "subvector slot 0x96", 7801, 255, Kind::SubvectorSlot, 0x96},
    {"reserved_8056", "reserved", 8056, 2, Kind::Reserved},
    {"cause_kinds", "cause kind list", 8058, 3, Kind::CauseKindList},
    {"reserved_8061", "reserved", 8061, 817, Kind::Reserved},
    {"host_text_area", "host text area", 8878, 553, Kind::Bytes},
    {"text_513", "host text 513-521 (EBCDIC)", 9431, 9, Kind::Ebcdic},
    {"reserved_9440", "reserved", 9440, 71, Kind::Reserved},
};

inline constexpr std::uint16_t kCauseBlockSize = 1463;
inline constexpr Field kCauseBlock[] = {
    {"first_count", "first list count", 0, 1, Kind::Byte},
    {"second_count", "second list count", 1, 1, Kind::Byte},
    {"qualifier_count", "qualifiers declared", 2, 1, Kind::Byte},
    {"first_list", "first list", 3, 10, Kind::CodePointsHost, 0},
    {"second_list", "second list", 13, 10, Kind::CodePointsHost, 1},
    {"qualifier_slots", "qualifier slots", 23, 1440, Kind::QualifierSlots},
};

inline constexpr std::uint16_t kQualifierSlotSize = 48;
inline constexpr std::uint16_t kQualifierSlots = 30;
inline constexpr Field kQualifierSlot[] = {
    {"identifier", "identifier", 0, 1, Kind::Code},
    {"encoding", "encoding", 1, 1, Kind::QualifierEncoding},
    {"zero", "zero", 2, 1, Kind::Reserved},
    {"length", "length", 3, 1, Kind::Byte},
    {"data", "data", 4, 44, Kind::QualifierData, 3},
};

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
static_assert(kCauseBlock[5].width == kQualifierSlots * kQualifierSlotSize);

// Names of the subvector keys the alert gives a meaning to.
inline const char* SubvectorKeyName(std::uint8_t key) {
  switch (key) {
    case 0x92: return "generic alert data";
    case 0x93: return "probable causes";
    case 0x94: return "user causes";
    case 0x95: return "install causes";
    case 0x96: return "failure causes";
    default: return nullptr;
  }
}

}  // namespace cli::work_area
