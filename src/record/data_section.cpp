#include <algorithm>
#include <cstddef>
#include <span>

#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/reached.h"

namespace record {

namespace {

// The type letter after repair; records the faults it repairs.
char RepairedType(char type, bool named) {
  if (!named) {
    if (type == QORDD_DATA_TYPE_A) RecordError(QORDD_ERROR_UNNAMED_TYPE_A, 0);
    return QORDD_DATA_TYPE_R;
  }
  if (type != QORDD_DATA_TYPE_A && type != QORDD_DATA_TYPE_R && type != QORDD_DATA_TYPE_C) {
    RecordError(QORDD_ERROR_DATA_TYPE, static_cast<std::uint8_t>(type));
    return QORDD_DATA_TYPE_C;
  }
  return type;
}

// One item, under its own guard: a failed check costs only this item.
void FormatItem(const qordd_data_item& item) {
  if (!CheckRange(item.name_kind, QORDD_NAME_KIND_NONE, QORDD_NAME_KIND_LAST, QORDD_ERROR_NAME_KIND)) return;
  if (item.name_kind == QORDD_NAME_KIND_NAMED) AppendText(QORDD_KEY_ITEM_NAME, Far(item.name));
  if (!CheckRange(item.data_kind, QORDD_DATA_KIND_BYTES, QORDD_DATA_KIND_TEXT, QORDD_ERROR_DATA_KIND)) return;
  if (item.data_kind == QORDD_DATA_KIND_BYTES) {
    AppendRaw(QORDD_KEY_ITEM_BYTES, Far(item.data), item.length);
  } else {
    AppendText(QORDD_KEY_ITEM_TEXT, Far(item.data));
  }
}

// The items follow the fixed part within the block's reach; the first one not reachable
// whole ends them. They are copied out a batch at a time, each batch in one access.
void FormatItems(const support::Reached& block, std::uint32_t count) {
  constexpr std::uint32_t kBatch = 16;
  const std::uint32_t reachable = block.Covers(QORDD_DATA_BLOCK_ITEMS)
                                      ? (block.Length() - QORDD_DATA_BLOCK_ITEMS) / sizeof(qordd_data_item)
                                      : 0;
  if (count > reachable) count = reachable;
  qordd_data_item items[kBatch];
  for (std::uint32_t first = 0; first < count; first += kBatch) {
    const std::uint32_t n = std::min(kBatch, count - first);
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(items), sizeof(qordd_data_item) * n);
    if (!block.CopyOut(QORDD_DATA_BLOCK_ITEMS + sizeof(qordd_data_item) * first, bytes)) return;
    for (std::uint32_t i = 0; i < n; ++i) FormatItem(items[i]);
  }
}

// The flag asks for one byte past the eye-catcher, the type letter.
void AppendDataFlag(const support::Reached& r) {
  const bool marked = r.Covers(offsetof(qordd_data_block, type) + 1) && r.Word(0) == EyeCatcherOf(QORDD_EYE_DATA);
  AppendNear(QORDD_KEY_DATA_FLAG, marked ? QORDD_DATA_FLAG_MARKED : QORDD_DATA_FLAG_UNMARKED,
             sizeof QORDD_DATA_FLAG_MARKED);
}

void AppendDataSection(const support::Reached& block) {
  const auto b = CheckBlock<qordd_data_block>(block, QORDD_EYE_DATA, QORDD_ERROR_DATA_BLOCK);
  if (!b) return;
  const qordd_data_block& d = b->fields;
  const support::FarPtr name = Far(d.name);
  std::uint16_t count = d.item_count;

  if (!name.IsNull()) AppendText(QORDD_KEY_DATA_NAME, name);
  const char letter[2] = {RepairedType(d.type, !name.IsNull()), '\0'};
  AppendNear(QORDD_KEY_DATA_TYPE, letter, 2);
  if (count > QORDD_MAX_DATA_ITEMS) {
    RecordError(QORDD_ERROR_ITEM_COUNT, count);
    count = QORDD_MAX_DATA_ITEMS;
  }
  FormatItems(b->probed.Reach(), count);
}

}  // namespace

void DataFlag(support::FarPtr block) {
  if (block.IsNull()) return;
  AppendDataFlag(support::Probe(block));
}

void DataSection(support::FarPtr block) {
  if (block.IsNull()) return;
  AppendDataSection(support::Probe(block));
}

void DataFlagAndSection(support::FarPtr block) {
  if (block.IsNull()) return;
  const support::Reached r = support::Probe(block);
  AppendDataFlag(r);
  AppendDataSection(r);
}

}  // namespace record
