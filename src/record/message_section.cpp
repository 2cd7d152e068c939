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

// Fields of the block's fixed part, read once after it has proved readable.
struct Fields {
  std::uint8_t b[kFixedPart];
  support::FarPtr Far(std::uint16_t at) const { return support::FarPtrAt(b + at); }
  std::uint16_t Word(std::uint16_t at) const { return support::WordAt(b + at); }
};

}  // namespace

void MessageSection(support::FarPtr block) {
  if (block.IsNull()) return;
  if (!CheckBlock(block, kFixedPart, "MG", error_code::kMessage)) return;
  Fields f;
  support::CopyFromFar(f.b, block, kFixedPart);
  AppendText(key::kText, f.Far(kTextPointer));
  AppendNumber(key::kNumber, f.Word(kNumber), 10);
  const std::uint8_t count = f.b[kInsertCount];
  if (!CheckRange(count, 0, kMaxInserts, error_code::kInsertCount)) return;
  for (std::uint16_t i = 0; i < count; ++i) {
    AppendText(key::kInsert, f.Far(static_cast<std::uint16_t>(kInserts + 4 * i)));  // a null insert is the empty text
  }
  const support::FarPtr optional = f.Far(kOptionalText);
  if (!optional.IsNull()) AppendText(key::kOptional, optional);
}

}  // namespace record
