#include "qordd/probe_block.h"
#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"

namespace record {

namespace {

constexpr std::uint16_t kHex = 16;

// The sub-block has a guard of its own: its failure skips only the text.
void ErrorText(support::FarPtr textBlock) {
  if (textBlock.IsNull()) return;
  const auto t = CheckBlock<qordd_error_text_block>(textBlock, QORDD_EYE_ERROR_TEXT, QORDD_ERROR_ERROR_TEXT_BLOCK);
  if (!t) return;
  AppendText(QORDD_KEY_ERROR_TEXT, t->probed.Reach().From(QORDD_ERROR_TEXT_BLOCK_TEXT));
}

}  // namespace

void ErrorSection(support::FarPtr block) {
  if (block.IsNull()) return;
  const auto b = CheckBlock<qordd_error_block>(block, QORDD_EYE_ERROR, QORDD_ERROR_ERROR_BLOCK);
  if (!b) return;
  const qordd_error_block& e = b->fields;
  AppendNumber(QORDD_KEY_ERROR_FIRST_NUMBER, e.first_number, kHex);
  AppendNumber(QORDD_KEY_ERROR_SECOND_NUMBER, e.second_number, kHex);
  ErrorText(Far(e.text_block));
  AppendCounted(QORDD_KEY_ERROR_DATA, Far(e.counted_data));
}

}  // namespace record
