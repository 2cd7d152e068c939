#include "record/caller_data.h"

#include <cstring>

#include "qordd/probe_block.h"
#include "record/record_buffer.h"
#include "support/far_memory.h"

namespace record {

namespace {
constexpr std::uint32_t kSegmentEnd = 0x10000;
constexpr std::uint16_t kMaxSlot = 16;
}  // namespace

support::FarPtr FieldAt(support::FarPtr block, std::uint32_t offset) {
  const std::uint32_t at = std::uint32_t{block.offset} + offset;
  if (at >= kSegmentEnd) return support::kNullFar;
  return support::FarPtr{static_cast<std::uint16_t>(at), block.selector};
}

void AppendText(std::uint32_t key, support::FarPtr text) {
  const std::int32_t length = support::TerminatedLength(text);
  if (length < 0) {
    AppendNear(key, "", 1);
    return;
  }
  AppendEntry(key, text, static_cast<std::uint32_t>(length) + 1);
}

void AppendSlotText(std::uint32_t key, const char* slot, std::uint16_t width) {
  char text[kMaxSlot + 1];
  if (width > kMaxSlot) width = kMaxSlot;
  std::memcpy(text, slot, width);
  std::uint16_t length = 0;
  while (length < width && text[length] != '\0') ++length;
  text[length] = '\0';
  AppendNear(key, text, std::uint32_t{length} + 1);
}

bool AreaReadable(support::FarPtr p, std::uint32_t length) {
  for (;;) {
    const std::uint32_t reach = support::ReachableLength(p);
    if (length <= reach) return true;
    // Only a segment readable to its very end continues into the next one.
    if (reach == 0 || p.offset + reach != kSegmentEnd) return false;
    length -= reach;
    p = support::Advance(p, reach);
  }
}

void AppendRaw(std::uint32_t key, support::FarPtr data, std::uint32_t length) {
  // An entry too long for what is left of the record is dropped whatever it holds,
  // so there is no need to walk its bytes.
  if (std::uint64_t{Record().length} + kEntryHeaderSize + length > kRecordCapacity) return;
  if (!AreaReadable(data, length)) return;
  AppendEntry(key, data, length);
}

void AppendCounted(std::uint32_t key, support::FarPtr counted) {
  if (support::ReachableLength(counted) < sizeof(qordd_counted_data)) return;
  const std::uint16_t count = support::FarWord(counted);
  AppendRaw(key, support::Advance(counted, QORDD_COUNTED_DATA_BYTES), count);
}

}  // namespace record
