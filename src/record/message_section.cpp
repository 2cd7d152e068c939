#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint32_t kFixedPart = 52;
constexpr std::uint16_t kTextPointer = 2;
constexpr std::uint16_t kNumber = 6;
constexpr std::uint16_t kInsertCount = 11;
constexpr std::uint16_t kInserts = 12;
constexpr std::uint16_t kOptionalText = 48;
constexpr std::int16_t kMaxInserts = 9;

namespace key {
constexpr std::uint32_t kText = 0x0301, kNumber = 0x0303, kInsert = 0x0305, kOptional = 0x0302;
}

support::FarPtr PointerAt(support::FarPtr block, std::uint16_t offset) {
  support::FarPtr p;
  support::CopyFromFar(&p, FieldAt(block, offset), sizeof p);
  return p;
}

}  // namespace

void MessageSection(support::FarPtr block) {
  if (block.IsNull()) return;
  if (!CheckBlock(block, kFixedPart, "MG", error_code::kMessage)) return;
  AppendText(key::kText, PointerAt(block, kTextPointer));
  AppendNumber(key::kNumber, support::FarWord(FieldAt(block, kNumber)), 10);
  const std::uint8_t count = support::FarByte(FieldAt(block, kInsertCount));
  if (!CheckRange(count, 0, kMaxInserts, error_code::kInsertCount)) return;
  for (std::uint16_t i = 0; i < count; ++i) {
    const support::FarPtr insert = PointerAt(block, static_cast<std::uint16_t>(kInserts + 4 * i));
    AppendText(key::kInsert, insert);  // a null insert is the empty text
  }
  const support::FarPtr optional = PointerAt(block, kOptionalText);
  if (!optional.IsNull()) AppendText(key::kOptional, optional);
}

}  // namespace record
