#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint32_t kFixedPart = 18;
constexpr std::uint32_t kTextBlockFixedPart = 2;
constexpr std::uint16_t kFirstNumber = 2;
constexpr std::uint16_t kSecondNumber = 6;
constexpr std::uint16_t kTextBlock = 10;
constexpr std::uint16_t kCountedData = 14;

namespace key {
constexpr std::uint32_t kFirst = 0x0201, kSecond = 0x0202, kText = 0x0205, kData = 0x0204;
}

std::uint32_t LongAt(support::FarPtr block, std::uint16_t offset) {
  std::uint32_t v = 0;
  support::CopyFromFar(&v, FieldAt(block, offset), sizeof v);
  return v;
}

support::FarPtr PointerAt(support::FarPtr block, std::uint16_t offset) {
  support::FarPtr p;
  support::CopyFromFar(&p, FieldAt(block, offset), sizeof p);
  return p;
}

// The sub-block has a guard of its own: its failure skips only the text.
void ErrorText(support::FarPtr textBlock) {
  if (textBlock.IsNull()) return;
  if (!CheckBlock(textBlock, kTextBlockFixedPart, "SS", error_code::kErrorText)) return;
  AppendText(key::kText, FieldAt(textBlock, 2));
}

}  // namespace

void ErrorSection(support::FarPtr block) {
  if (block.IsNull()) return;
  if (!CheckBlock(block, kFixedPart, "ER", error_code::kErrorBlock)) return;
  AppendNumber(key::kFirst, LongAt(block, kFirstNumber), 16);
  AppendNumber(key::kSecond, LongAt(block, kSecondNumber), 16);
  ErrorText(PointerAt(block, kTextBlock));
  AppendCounted(key::kData, PointerAt(block, kCountedData));
}

}  // namespace record
