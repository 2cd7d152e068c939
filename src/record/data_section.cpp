#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint32_t kFixedPart = 9;
constexpr std::uint16_t kType = 2;
constexpr std::uint16_t kName = 3;
constexpr std::uint16_t kItemCount = 7;
constexpr std::uint32_t kFirstItem = 9;
constexpr std::uint32_t kItemSize = 14;
constexpr std::uint16_t kMaxItems = 300;

namespace key {
constexpr std::uint32_t kFlag = 0x0500, kName = 0x070A, kType = 0x0709, kItemName = 0x070B, kRaw = 0x0715,
                        kText = 0x070D;
}

// A DataItem as it lies in the caller's memory.
struct DataItem {
  std::uint8_t nameKind;
  support::FarPtr name;
  std::uint8_t dataKind;
  support::FarPtr data;
  std::uint32_t length;
};

DataItem ReadItem(support::FarPtr at) {
  std::uint8_t b[kItemSize];
  support::CopyFromFar(b, at, kItemSize);
  return DataItem{b[0], support::FarPtrAt(b + 1), b[5], support::FarPtrAt(b + 6),
                  support::WordAt(b + 10) | std::uint32_t{support::WordAt(b + 12)} << 16};
}

// The type letter after repair; records the faults it repairs.
char RepairedType(char type, bool named) {
  if (!named) {
    if (type == 'A') RecordError(error_code::kNoNameForA, 0);
    return 'R';
  }
  if (type != 'A' && type != 'R' && type != 'C') {
    RecordError(error_code::kDataType, static_cast<std::uint8_t>(type));
    return 'C';
  }
  return type;
}

// One item, under its own guard: a failed check costs only this item.
void FormatItem(const DataItem& item) {
  if (!CheckRange(item.nameKind, 0, 2, error_code::kNameKind)) return;
  if (item.nameKind == 1) AppendText(key::kItemName, item.name);
  if (!CheckRange(item.dataKind, 0, 1, error_code::kDataKind)) return;
  if (item.dataKind == 0) {
    AppendRaw(key::kRaw, item.data, item.length);
  } else {
    AppendText(key::kText, item.data);
  }
}

}  // namespace

void DataFlag(support::FarPtr block) {
  if (block.IsNull()) return;
  const bool marked = support::ReachableLength(block) >= 3 && support::FarWord(block) == ('D' | 'S' << 8);
  AppendNear(key::kFlag, marked ? "1" : "0", 2);
}

void DataSection(support::FarPtr block) {
  if (block.IsNull()) return;
  if (!CheckBlock(block, kFixedPart, "DS", error_code::kDataBlock)) return;
  const auto type = static_cast<char>(support::FarByte(FieldAt(block, kType)));
  support::FarPtr name;
  support::CopyFromFar(&name, FieldAt(block, kName), sizeof name);
  std::uint16_t count = support::FarWord(FieldAt(block, kItemCount));

  if (!name.IsNull()) AppendText(key::kName, name);
  const char letter[2] = {RepairedType(type, !name.IsNull()), '\0'};
  AppendNear(key::kType, letter, 2);
  if (count > kMaxItems) {
    RecordError(error_code::kItemCount, count);
    count = kMaxItems;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    // An item past the end of the block's segment, or not readable whole, ends the loop.
    const support::FarPtr at = FieldAt(block, kFirstItem + kItemSize * i);
    if (support::ReachableLength(at) < kItemSize) break;
    FormatItem(ReadItem(at));
  }
}

}  // namespace record
