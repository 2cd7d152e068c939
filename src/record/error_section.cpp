#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint16_t kHex = 16;

// The sub-block has a guard of its own: its failure skips only the text.
void ErrorText(support::FarPtr textBlock) {
  if (textBlock.IsNull()) return;
  if (!CheckBlock(textBlock, sizeof(qordd_error_text_block), QORDD_EYE_ERROR_TEXT, QORDD_ERROR_ERROR_TEXT_BLOCK))
    return;
  AppendText(QORDD_KEY_ERROR_TEXT, FieldAt(textBlock, QORDD_ERROR_TEXT_BLOCK_TEXT));
}

}  // namespace

void ErrorSection(support::FarPtr block) {
  if (block.IsNull()) return;
  if (!CheckBlock(block, sizeof(qordd_error_block), QORDD_EYE_ERROR, QORDD_ERROR_ERROR_BLOCK)) return;
  qordd_error_block e;
  support::CopyFromFar(&e, block, sizeof e);
  AppendNumber(QORDD_KEY_ERROR_FIRST_NUMBER, e.first_number, kHex);
  AppendNumber(QORDD_KEY_ERROR_SECOND_NUMBER, e.second_number, kHex);
  ErrorText(Far(e.text_block));
  AppendCounted(QORDD_KEY_ERROR_DATA, Far(e.counted_data));
}

}  // namespace record
