#pragma once
// What the reading process knows of the record: each key with its name and the
// encoding of its data, the error codes of the error entries, the alert builder's
// diagnostic codes, and the bits of the contents mask. Declared once, here; the
// decoder only walks bytes by these tables.
#include <cstddef>
#include <cstdint>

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
    {0x0001, "product_text_1", "product id text 1", Encoding::Text},
    {0x0002, "product_text_2", "product id text 2", Encoding::Text},
    {0x0003, "product_text_3", "product id text 3", Encoding::Text},
    {0x0004, "product_text_4", "product id text 4", Encoding::Text},
    {0x0005, "product_text_5", "product id text 5", Encoding::Text},
    {0x0006, "product_character", "product id character", Encoding::Character},
    {0x0007, "product_id", "product id", Encoding::Text},
    {0x0008, "probe_text", "probe text", Encoding::Text},
    {0x0009, "probe_number", "probe number", Encoding::HexNumber},
    {0x0101, "date", "date", Encoding::Date},
    {0x0102, "time", "time", Encoding::Time},
    {0x0104, "probe_text_again", "probe text again", Encoding::Text},
    {0x0118, "contents_mask", "contents mask", Encoding::ContentsMask},
    {0x0201, "error_first_number", "error number 1", Encoding::HexNumber},
    {0x0202, "error_second_number", "error number 2", Encoding::HexNumber},
    {0x0204, "error_data", "error data", Encoding::Raw},
    {0x0205, "error_text", "error text", Encoding::Text},
    {0x0301, "message_text", "message text", Encoding::Text},
    {0x0302, "message_optional_text", "message optional text", Encoding::Text},
    {0x0303, "message_number", "message number", Encoding::DecimalNumber},
    {0x0305, "message_insert", "message insert", Encoding::Text},
    {0x0401, "empty_alert", "empty alert block", Encoding::Empty},
    {0x0406, "alert_work_area", "alert work area", Encoding::AlertWorkArea},
    {0x0500, "data_flag", "data flag", Encoding::DataFlag},
    {0x0709, "data_type", "data type", Encoding::TypeLetter},
    {0x070A, "data_name", "data name", Encoding::Text},
    {0x070B, "item_name", "item name", Encoding::Text},
    {0x070D, "item_text", "item text", Encoding::Text},
    {0x0715, "item_bytes", "item bytes", Encoding::Raw},
    {0x0901, "error_entry", "error entry", Encoding::ErrorEntry},
};

const KeyInfo* FindKey(std::uint32_t key);

// What a code's value is: an eye-catcher (two letters, low byte first) or a number.
enum class ValueKind { EyeCatcher, Number };

struct CodeInfo {
  std::uint16_t code;
  const char* meaning;
  ValueKind value;
};

// The error entries' codes: a check of a caller's block that failed.
inline constexpr CodeInfo kErrorCodes[] = {
    {0x0103, "product id block: eye-catcher neither PI nor PX; section abandoned", ValueKind::EyeCatcher},
    {0x0301, "message block: eye-catcher not MG; section abandoned", ValueKind::EyeCatcher},
    {0x0303, "message block: insert count above 9; inserts and optional text abandoned", ValueKind::Number},
    {0x0401, "error block: eye-catcher not ER; section abandoned", ValueKind::EyeCatcher},
    {0x0403, "error text sub-block: eye-catcher not SS; the text is skipped", ValueKind::EyeCatcher},
    {0x0501, "data block: eye-catcher not DS; section abandoned", ValueKind::EyeCatcher},
    {0x0503, "data block: type A with no name; the type becomes R", ValueKind::Number},
    {0x0504, "data block: type letter not A, R or C; the type becomes C", ValueKind::Number},
    {0x0505, "data block: item count above 300; 300 items formatted", ValueKind::Number},
    {0x06A0, "data item: name kind above 2; the item is skipped", ValueKind::Number},
    {0x0656, "data item: data kind above 1; the rest of the item is skipped", ValueKind::Number},
    {0x0717, "alert block: eye-catcher none of GA, IN, AP; section abandoned", ValueKind::EyeCatcher},
};

// The alert builder's diagnostics: a check that failed while it built the work area.
inline constexpr CodeInfo kDiagnosticCodes[] = {
    {0x0700, "subvector without a slot met a full other-subvector list (value: its offset in the data)", ValueKind::Number},
    {0x0701, "subvector length exceeds the bytes left in the subvector data (value: its offset)", ValueKind::Number},
    {0x070A, "qualifier text longer than 44 characters; 44 taken (value: its length)", ValueKind::Number},
    {0x070B, "qualifier text has no NUL within its readable bytes (value: data offset word)", ValueKind::Number},
    {0x070D, "qualifier data length above 44; 44 taken (value: the length byte)", ValueKind::Number},
    {0x070E, "qualifier type neither 0 nor 1 (value: the type)", ValueKind::Number},
    {0x070F, "qualifier record or its 45 data bytes not readable; fallback slot (value: record offset word)", ValueKind::Number},
    {0x0710, "first code point list count above 5; 5 taken", ValueKind::Number},
    {0x0711, "second code point list count above 5; 5 taken", ValueKind::Number},
    {0x0712, "qualifier count above 30; none taken", ValueKind::Number},
    {0x0713, "qualifier records not readable; every qualifier gets the fallback slot", ValueKind::Number},
    {0x0714, "qualifiers left over after both lists (value: left over * 256 + declared)", ValueKind::Number},
    {0x0716, "fewer than 25 readable bytes at the alert block; build abandoned (value: the count)", ValueKind::Number},
    {0x0717, "alert block eye-catcher none of GA, IN, AP; build abandoned", ValueKind::EyeCatcher},
    {0x0718, "probable cause count above 5; default code point 0x1001", ValueKind::Number},
    {0x0719, "cause record count above 3; default failure cause", ValueKind::Number},
    {0x071A, "cause kind above 2; taken as failure causes", ValueKind::Number},
    {0x071B, "fewer than 28 readable bytes at a cause record; skipped (value: its index)", ValueKind::Number},
    {0x071C, "cause record address array not readable; no cause taken (value: array offset word)", ValueKind::Number},
    {0x071D, "subvector would end beyond the subvector data's limit; cut before it (value: its end)", ValueKind::Number},
    {0x071E, "nothing readable at the subvector data address (value: its offset word)", ValueKind::Number},
};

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
    {0x0002, "always"},
    {0x0030, "message"},
    {0x0004, "error"},
    {0x0008, "alert"},
    {0x0200, "empty alert"},
    {0x0101, "data block marked DS"},
};

// The report entry's answers in the SubmitStatus.
const char* StatusMeaning(std::uint32_t status);

}  // namespace cli
