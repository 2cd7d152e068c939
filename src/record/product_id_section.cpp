#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint32_t kLongForm = 45;
constexpr std::uint32_t kShortForm = 2;
constexpr std::uint32_t kCharacter = 44;

struct Slot {
  std::uint32_t key;
  std::uint16_t offset;
  std::uint16_t width;
};
constexpr Slot kSlots[] = {{1, 2, 10}, {2, 12, 5}, {3, 17, 9}, {4, 26, 9}, {5, 35, 9}};

void LongForm(support::FarPtr block) {
  for (const Slot& s : kSlots) AppendSlotText(s.key, FieldAt(block, s.offset), s.width);
  const char character[2] = {static_cast<char>(support::FarByte(FieldAt(block, kCharacter))), '\0'};
  AppendNear(6, character, character[0] == '\0' ? 1 : 2);
}

}  // namespace

// Keys 1 to 6 for the long form (PI), key 7 for the short form (PX). The block is
// required; a null one, or one too short for its form, fails like a wrong eye-catcher.
void ProductIdSection(support::FarPtr block) {
  if (!CheckBlock(block, kShortForm, "PIPX", error_code::kProductId)) return;
  if (support::FarByte(FieldAt(block, 1)) == 'I') {
    if (support::ReachableLength(block) < kLongForm) {
      RecordError(error_code::kProductId, 0);
      return;
    }
    LongForm(block);
  } else {
    AppendText(7, FieldAt(block, 2));
  }
}

}  // namespace record
