#include "qordd/probe_block.h"
#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"

namespace record {

namespace {
constexpr std::uint16_t kDecimal = 10;
}  // namespace

// The block's fixed part is read once, after it has proved readable whole; each text
// it points to is probed on its own.
void MessageSection(support::FarPtr block) {
  if (block.IsNull()) return;
  const auto b = CheckBlock<qordd_message_block>(block, QORDD_EYE_MESSAGE, QORDD_ERROR_MESSAGE_BLOCK);
  if (!b) return;
  const qordd_message_block& m = b->fields;
  AppendText(QORDD_KEY_MESSAGE_TEXT, Far(m.text));
  AppendNumber(QORDD_KEY_MESSAGE_NUMBER, m.number, kDecimal);
  if (!CheckRange(m.insert_count, 0, QORDD_MAX_INSERTS, QORDD_ERROR_INSERT_COUNT)) return;
  for (std::uint8_t i = 0; i < m.insert_count; ++i) {
    AppendText(QORDD_KEY_MESSAGE_INSERT, Far(m.inserts[i]));  // a null insert is the empty text
  }
  if (!Far(m.optional_text).IsNull()) AppendText(QORDD_KEY_MESSAGE_OPTIONAL_TEXT, Far(m.optional_text));
}

}  // namespace record
