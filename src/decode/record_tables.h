#pragma once
// What the reading process knows of the record: each key with its name and the
// encoding of its data, the error codes of the error entries, the alert builder's
// diagnostic codes, and the bits of the contents mask. Their values are the driver's
// declarations; what the tool adds (names, encodings, meanings) is here, and each
// table is checked at compile time to give every declared value exactly one row. The
// decoder only walks bytes by these tables.
#include <cstddef>
#include <cstdint>

#include "alert/work_area.h"
#include "decode/declared_table.h"
#include "qordd/qordd.h"

namespace cli {

enum class Encoding {
  Text,           // characters and a NUL
  Character,      // one character and a NUL, or the NUL alone
  HexNumber,      // number text, radix 16
  DecimalNumber,  // number text, radix 10
  Date,           // fixed digits YYYYMMDD
  Time,           // fixed digits HHMMSShh
  ContentsMask,   // number text, radix 16, of the mask bits
  DataFlag,       // "1" or "0"
  TypeLetter,     // one letter and a NUL
  Raw,            // bytes as they were
  Empty,          // no data
  ErrorEntry,     // number text, radix 16, of code * 65536 + value
  AlertWorkArea,  // the 9511-byte work area
};
inline constexpr std::size_t kEncodings = static_cast<std::size_t>(Encoding::AlertWorkArea) + 1;

struct KeyInfo {
  std::uint32_t key;
  const char* name;   // stable, for JSON
  const char* label;  // for people
  Encoding encoding;
};

inline constexpr KeyInfo kKeys[] = {
    {QORDD_KEY_PRODUCT_TEXT_1, "product_text_1", "product id text 1", Encoding::Text},
    {QORDD_KEY_PRODUCT_TEXT_2, "product_text_2", "product id text 2", Encoding::Text},
    {QORDD_KEY_PRODUCT_TEXT_3, "product_text_3", "product id text 3", Encoding::Text},
    {QORDD_KEY_PRODUCT_TEXT_4, "product_text_4", "product id text 4", Encoding::Text},
    {QORDD_KEY_PRODUCT_TEXT_5, "product_text_5", "product id text 5", Encoding::Text},
    {QORDD_KEY_PRODUCT_CHARACTER, "product_character", "product id character", Encoding::Character},
    {QORDD_KEY_PRODUCT_ID, "product_id", "product id", Encoding::Text},
    {QORDD_KEY_PROBE_TEXT, "probe_text", "probe text", Encoding::Text},
    {QORDD_KEY_PROBE_NUMBER, "probe_number", "probe number", Encoding::HexNumber},
    {QORDD_KEY_DATE, "date", "date", Encoding::Date},
    {QORDD_KEY_TIME, "time", "time", Encoding::Time},
    {QORDD_KEY_PROBE_TEXT_AGAIN, "probe_text_again", "probe text again", Encoding::Text},
    {QORDD_KEY_CONTENTS_MASK, "contents_mask", "contents mask", Encoding::ContentsMask},
    {QORDD_KEY_ERROR_FIRST_NUMBER, "error_first_number", "error number 1", Encoding::HexNumber},
    {QORDD_KEY_ERROR_SECOND_NUMBER, "error_second_number", "error number 2", Encoding::HexNumber},
    {QORDD_KEY_ERROR_DATA, "error_data", "error data", Encoding::Raw},
    {QORDD_KEY_ERROR_TEXT, "error_text", "error text", Encoding::Text},
    {QORDD_KEY_MESSAGE_TEXT, "message_text", "message text", Encoding::Text},
    {QORDD_KEY_MESSAGE_OPTIONAL_TEXT, "message_optional_text", "message optional text", Encoding::Text},
    {QORDD_KEY_MESSAGE_NUMBER, "message_number", "message number", Encoding::DecimalNumber},
    {QORDD_KEY_MESSAGE_INSERT, "message_insert", "message insert", Encoding::Text},
    {QORDD_KEY_EMPTY_ALERT, "empty_alert", "empty alert block", Encoding::Empty},
    {QORDD_KEY_ALERT_WORK_AREA, "alert_work_area", "alert work area", Encoding::AlertWorkArea},
    {QORDD_KEY_DATA_FLAG, "data_flag", "data flag", Encoding::DataFlag},
    {QORDD_KEY_DATA_TYPE, "data_type", "data type", Encoding::TypeLetter},
    {QORDD_KEY_DATA_NAME, "data_name", "data name", Encoding::Text},
    {QORDD_KEY_ITEM_NAME, "item_name", "item name", Encoding::Text},
    {QORDD_KEY_ITEM_TEXT, "item_text", "item text", Encoding::Text},
    {QORDD_KEY_ITEM_BYTES, "item_bytes", "item bytes", Encoding::Raw},
    {QORDD_KEY_ERROR_ENTRY, "error_entry", "error entry", Encoding::ErrorEntry},
};

// For each key the record declares, how many rows kKeys gives it; -1 for a value that
// is no key. No default: a key declared without its case here fails the build.
constexpr int KeyRows(qordd_record_key key) {
  switch (key) {
    case QORDD_KEY_PRODUCT_TEXT_1:
    case QORDD_KEY_PRODUCT_TEXT_2:
    case QORDD_KEY_PRODUCT_TEXT_3:
    case QORDD_KEY_PRODUCT_TEXT_4:
    case QORDD_KEY_PRODUCT_TEXT_5:
    case QORDD_KEY_PRODUCT_CHARACTER:
    case QORDD_KEY_PRODUCT_ID:
    case QORDD_KEY_PROBE_TEXT:
    case QORDD_KEY_PROBE_NUMBER:
    case QORDD_KEY_DATE:
    case QORDD_KEY_TIME:
    case QORDD_KEY_PROBE_TEXT_AGAIN:
    case QORDD_KEY_CONTENTS_MASK:
    case QORDD_KEY_ERROR_FIRST_NUMBER:
    case QORDD_KEY_ERROR_SECOND_NUMBER:
    case QORDD_KEY_ERROR_DATA:
    case QORDD_KEY_ERROR_TEXT:
    case QORDD_KEY_MESSAGE_TEXT:
    case QORDD_KEY_MESSAGE_OPTIONAL_TEXT:
    case QORDD_KEY_MESSAGE_NUMBER:
    case QORDD_KEY_MESSAGE_INSERT:
    case QORDD_KEY_EMPTY_ALERT:
    case QORDD_KEY_ALERT_WORK_AREA:
    case QORDD_KEY_DATA_FLAG:
    case QORDD_KEY_DATA_TYPE:
    case QORDD_KEY_DATA_NAME:
    case QORDD_KEY_ITEM_NAME:
    case QORDD_KEY_ITEM_TEXT:
    case QORDD_KEY_ITEM_BYTES:
    case QORDD_KEY_ERROR_ENTRY: return RowsWith(kKeys, &KeyInfo::key, key);
  }
  return -1;
}
static_assert(OneRowPerDeclaredValue(kKeys, &KeyInfo::key, KeyRows), "a key of the record without one row of its own");

const KeyInfo* FindKey(std::uint32_t key);

// What a code's value is: an eye-catcher (two letters, low byte first) or a number.
enum class ValueKind { EyeCatcher, Number };

struct CodeInfo {
  std::uint16_t code;
  const char* meaning;
  ValueKind value;
};

// A meaning put together at compile time from its words and the declared numbers it
// names, so that it says what the driver does: MeaningText<Meaning(...)> is the text.
struct ComposedMeaning {
  char text[128]{};
  std::size_t size = 0;

  constexpr void Add(const char* words) {
    while (*words != '\0') text[size++] = *words++;
  }
  // A code point, as the tool writes one: "0x" and four hexadecimal digits.
  struct CodePoint {
    std::uint16_t value;
  };
  constexpr void Add(CodePoint c) {
    Add("0x");
    for (int shift = 12; shift >= 0; shift -= 4) text[size++] = "0123456789abcdef"[c.value >> shift & 0xF];
  }
  constexpr void Add(std::size_t number) {
    char digits[20]{};
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (n > 0) text[size++] = digits[--n];
  }
};
template <typename... Parts>
consteval ComposedMeaning Meaning(Parts... parts) {
  ComposedMeaning m;
  (m.Add(parts), ...);
  m.text[m.size] = '\0';  // a meaning too long for the text fails the build here
  return m;
}
// The text lives as long as the program: a template parameter object.
template <ComposedMeaning M>
inline constexpr const char* MeaningText = M.text;

// The error entries' codes: a check of a caller's block that failed.
inline constexpr CodeInfo kErrorCodes[] = {
    {QORDD_ERROR_PRODUCT_ID_BLOCK, "product id block: eye-catcher neither PI nor PX; section abandoned",
     ValueKind::EyeCatcher},
    {QORDD_ERROR_MESSAGE_BLOCK, "message block: eye-catcher not MG; section abandoned", ValueKind::EyeCatcher},
    {QORDD_ERROR_INSERT_COUNT,
     MeaningText<Meaning("message block: insert count above ", QORDD_MAX_INSERTS,
                         "; inserts and optional text abandoned")>,
     ValueKind::Number},
    {QORDD_ERROR_ERROR_BLOCK, "error block: eye-catcher not ER; section abandoned", ValueKind::EyeCatcher},
    {QORDD_ERROR_ERROR_TEXT_BLOCK, "error text sub-block: eye-catcher not SS; the text is skipped",
     ValueKind::EyeCatcher},
    {QORDD_ERROR_DATA_BLOCK, "data block: eye-catcher not DS; section abandoned", ValueKind::EyeCatcher},
    {QORDD_ERROR_UNNAMED_TYPE_A, "data block: type A with no name; the type becomes R", ValueKind::Number},
    {QORDD_ERROR_DATA_TYPE, "data block: type letter not A, R or C; the type becomes C", ValueKind::Number},
    {QORDD_ERROR_ITEM_COUNT,
     MeaningText<Meaning("data block: item count above ", QORDD_MAX_DATA_ITEMS, "; ", QORDD_MAX_DATA_ITEMS,
                         " items formatted")>,
     ValueKind::Number},
    {QORDD_ERROR_NAME_KIND,
     MeaningText<Meaning("data item: name kind above ", QORDD_NAME_KIND_LAST, "; the item is skipped")>,
     ValueKind::Number},
    {QORDD_ERROR_DATA_KIND,
     MeaningText<Meaning("data item: data kind above ", QORDD_DATA_KIND_TEXT, "; the rest of the item is skipped")>,
     ValueKind::Number},
    {QORDD_ERROR_ALERT_BLOCK, "alert block: eye-catcher none of GA, IN, AP; section abandoned", ValueKind::EyeCatcher},
};

// The alert builder's diagnostics: a check that failed while it built the work area.
inline constexpr CodeInfo kDiagnosticCodes[] = {
    {QORDD_DIAG_OTHER_LIST_FULL,
     "subvector without a slot met a full other-subvector list (value: its offset in the data)", ValueKind::Number},
    {QORDD_DIAG_SUBVECTOR_OVERRUN, "subvector length exceeds the bytes left in the subvector data (value: its offset)",
     ValueKind::Number},
    {QORDD_DIAG_TEXT_TOO_LONG,
     MeaningText<Meaning("qualifier text longer than ", QORDD_MAX_QUALIFIER_DATA, " characters; ",
                         QORDD_MAX_QUALIFIER_DATA, " taken (value: its length)")>,
     ValueKind::Number},
    {QORDD_DIAG_TEXT_UNTERMINATED, "qualifier text has no NUL within its readable bytes (value: data offset word)",
     ValueKind::Number},
    {QORDD_DIAG_DATA_TOO_LONG,
     MeaningText<Meaning("qualifier data length above ", QORDD_MAX_QUALIFIER_DATA, "; ", QORDD_MAX_QUALIFIER_DATA,
                         " taken (value: the length byte)")>,
     ValueKind::Number},
    {QORDD_DIAG_QUALIFIER_TYPE,
     MeaningText<Meaning("qualifier type neither ", QORDD_QUALIFIER_BYTES, " nor ", QORDD_QUALIFIER_TEXT,
                         " (value: the type)")>,
     ValueKind::Number},
    {QORDD_DIAG_QUALIFIER_UNREADABLE,
     MeaningText<Meaning("qualifier record or its ", QORDD_QUALIFIER_DATA_REACH,
                         " data bytes not readable; fallback slot (value: record offset word)")>,
     ValueKind::Number},
    {QORDD_DIAG_FIRST_COUNT,
     MeaningText<Meaning("first code point list count above ", QORDD_MAX_CODE_POINTS, "; ", QORDD_MAX_CODE_POINTS,
                         " taken")>,
     ValueKind::Number},
    {QORDD_DIAG_SECOND_COUNT,
     MeaningText<Meaning("second code point list count above ", QORDD_MAX_CODE_POINTS, "; ", QORDD_MAX_CODE_POINTS,
                         " taken")>,
     ValueKind::Number},
    {QORDD_DIAG_QUALIFIER_COUNT, MeaningText<Meaning("qualifier count above ", QORDD_MAX_QUALIFIERS, "; none taken")>,
     ValueKind::Number},
    {QORDD_DIAG_QUALIFIERS_UNREADABLE, "qualifier records not readable; every qualifier gets the fallback slot",
     ValueKind::Number},
    {QORDD_DIAG_QUALIFIERS_LEFT_OVER, "qualifiers left over after both lists (value: left over * 256 + declared)",
     ValueKind::Number},
    {QORDD_DIAG_BLOCK_TOO_SHORT,
     MeaningText<Meaning("fewer than ", sizeof(qordd_alert_header),
                         " readable bytes at the alert block; build abandoned (value: the count)")>,
     ValueKind::Number},
    {QORDD_DIAG_EYE_CATCHER, "alert block eye-catcher none of GA, IN, AP; build abandoned", ValueKind::EyeCatcher},
    {QORDD_DIAG_PROBABLE_CAUSE_COUNT,
     MeaningText<Meaning("probable cause count above ", QORDD_MAX_PROBABLE_CAUSES, "; default code point ",
                         ComposedMeaning::CodePoint{alert::kDefaultProbableCause})>,
     ValueKind::Number},
    {QORDD_DIAG_CAUSE_RECORD_COUNT,
     MeaningText<Meaning("cause record count above ", QORDD_MAX_CAUSE_RECORDS, "; default failure cause")>,
     ValueKind::Number},
    {QORDD_DIAG_CAUSE_KIND, MeaningText<Meaning("cause kind above ", QORDD_CAUSE_INSTALL, "; taken as failure causes")>,
     ValueKind::Number},
    {QORDD_DIAG_CAUSE_RECORD_UNREADABLE,
     MeaningText<Meaning("fewer than ", sizeof(qordd_cause_record),
                         " readable bytes at a cause record; skipped (value: its index)")>,
     ValueKind::Number},
    {QORDD_DIAG_CAUSE_ARRAY_UNREADABLE,
     "cause record address array not readable; no cause taken (value: array offset word)", ValueKind::Number},
    {QORDD_DIAG_SUBVECTOR_BEYOND_LIMIT,
     "subvector would end beyond the subvector data's limit; cut before it (value: its end)", ValueKind::Number},
    {QORDD_DIAG_SUBVECTORS_UNREADABLE, "nothing readable at the subvector data address (value: its offset word)",
     ValueKind::Number},
};

// For each error code declared, how many rows kErrorCodes gives it; -1 for a value
// that is no code. No default: a code declared without its case here fails the build.
constexpr int ErrorCodeRows(qordd_error_code code) {
  switch (code) {
    case QORDD_ERROR_PRODUCT_ID_BLOCK:
    case QORDD_ERROR_MESSAGE_BLOCK:
    case QORDD_ERROR_INSERT_COUNT:
    case QORDD_ERROR_ERROR_BLOCK:
    case QORDD_ERROR_ERROR_TEXT_BLOCK:
    case QORDD_ERROR_DATA_BLOCK:
    case QORDD_ERROR_UNNAMED_TYPE_A:
    case QORDD_ERROR_DATA_TYPE:
    case QORDD_ERROR_ITEM_COUNT:
    case QORDD_ERROR_NAME_KIND:
    case QORDD_ERROR_DATA_KIND:
    case QORDD_ERROR_ALERT_BLOCK: return RowsWith(kErrorCodes, &CodeInfo::code, code);
  }
  return -1;
}
static_assert(OneRowPerDeclaredValue(kErrorCodes, &CodeInfo::code, ErrorCodeRows),
              "an error code without one row of its own");

// The same for the builder's diagnostic codes and kDiagnosticCodes.
constexpr int DiagnosticRows(qordd_alert_diagnostic code) {
  switch (code) {
    case QORDD_DIAG_OTHER_LIST_FULL:
    case QORDD_DIAG_SUBVECTOR_OVERRUN:
    case QORDD_DIAG_TEXT_TOO_LONG:
    case QORDD_DIAG_TEXT_UNTERMINATED:
    case QORDD_DIAG_DATA_TOO_LONG:
    case QORDD_DIAG_QUALIFIER_TYPE:
    case QORDD_DIAG_QUALIFIER_UNREADABLE:
    case QORDD_DIAG_FIRST_COUNT:
    case QORDD_DIAG_SECOND_COUNT:
    case QORDD_DIAG_QUALIFIER_COUNT:
    case QORDD_DIAG_QUALIFIERS_UNREADABLE:
    case QORDD_DIAG_QUALIFIERS_LEFT_OVER:
    case QORDD_DIAG_BLOCK_TOO_SHORT:
    case QORDD_DIAG_EYE_CATCHER:
    case QORDD_DIAG_PROBABLE_CAUSE_COUNT:
    case QORDD_DIAG_CAUSE_RECORD_COUNT:
    case QORDD_DIAG_CAUSE_KIND:
    case QORDD_DIAG_CAUSE_RECORD_UNREADABLE:
    case QORDD_DIAG_CAUSE_ARRAY_UNREADABLE:
    case QORDD_DIAG_SUBVECTOR_BEYOND_LIMIT:
    case QORDD_DIAG_SUBVECTORS_UNREADABLE: return RowsWith(kDiagnosticCodes, &CodeInfo::code, code);
  }
  return -1;
}
static_assert(OneRowPerDeclaredValue(kDiagnosticCodes, &CodeInfo::code, DiagnosticRows),
              "a diagnostic code without one row of its own");

const CodeInfo* FindErrorCode(std::uint16_t code);
const CodeInfo* FindDiagnostic(std::uint16_t code);
// What a diagnostic code means, or that it is none of the builder's.
const char* DiagnosticMeaning(std::uint16_t code);

struct MaskBit {
  std::uint32_t bits;
  const char* name;
};

// Bits of the contents mask; a group of bits is set or clear together.
inline constexpr MaskBit kMaskBits[] = {
    {QORDD_MASK_ALWAYS, "always"}, {QORDD_MASK_MESSAGE, "message"},         {QORDD_MASK_ERROR, "error"},
    {QORDD_MASK_ALERT, "alert"},   {QORDD_MASK_EMPTY_ALERT, "empty alert"}, {QORDD_MASK_DATA, "data block marked DS"},
};

// For each group of mask bits declared, how many rows kMaskBits gives it; -1 for a
// value that is no group. No default: a group declared without its case here fails
// the build.
constexpr int MaskRows(qordd_contents_mask bits) {
  switch (bits) {
    case QORDD_MASK_DATA:
    case QORDD_MASK_ALWAYS:
    case QORDD_MASK_ERROR:
    case QORDD_MASK_ALERT:
    case QORDD_MASK_MESSAGE:
    case QORDD_MASK_EMPTY_ALERT: return RowsWith(kMaskBits, &MaskBit::bits, bits);
  }
  return -1;
}
static_assert(OneRowPerDeclaredValue(kMaskBits, &MaskBit::bits, MaskRows),
              "a group of mask bits without one row of its own");

// The report entry's answers in the SubmitStatus.
const char* StatusMeaning(std::uint32_t status);

}  // namespace cli
