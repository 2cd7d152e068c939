#include "record/caller_data.h"

#include <cstring>
#include <span>

#include "qordd/probe_block.h"
#include "record/record_buffer.h"
#include "support/far_chunks.h"
#include "support/far_memory.h"

namespace record {

namespace {
constexpr std::uint16_t kMaxSlot = 16;
}  // namespace

// Searched and copied in one access, straight into the entry.
void AppendText(std::uint32_t key, const support::Reached& text) {
  const std::optional<std::span<std::uint8_t>> room = NextEntry();
  const std::optional<std::uint32_t> length = text.CopyText(room ? *room : std::span<std::uint8_t>());
  if (!length) {
    AppendNear(key, "", 1);
    return;
  }
  if (room && *length <= room->size()) CloseEntry(*room, key, *length);
}

void AppendText(std::uint32_t key, const std::optional<support::Reached>& text) {
  if (!text) {
    AppendNear(key, "", 1);
    return;
  }
  AppendText(key, *text);
}

void AppendText(std::uint32_t key, support::FarPtr text) { AppendText(key, support::Probe(text)); }

void AppendSlotText(std::uint32_t key, const char* slot, std::uint16_t width) {
  char text[kMaxSlot + 1];
  if (width > kMaxSlot) width = kMaxSlot;
  std::memcpy(text, slot, width);
  std::uint16_t length = 0;
  while (length < width && text[length] != '\0') ++length;
  text[length] = '\0';
  AppendNear(key, text, std::uint32_t{length} + 1);
}

// Chunk by chunk within each segment: only a segment readable to its very end
// continues into the next one of the huge object. Nothing is read here, so the reach
// alone is asked for, with no segment register loaded for it.
bool AreaReadable(support::FarPtr p, std::uint32_t length) {
  return support::ForEachChunk(
      length, [](std::uint32_t chunk, support::FarPtr at) { return support::ReachableLength(at) >= chunk; }, p);
}

void AppendRaw(std::uint32_t key, support::FarPtr data, std::uint32_t length) {
  // An entry too long for what is left of the record is dropped whatever it holds,
  // so there is no need to walk its bytes.
  const std::optional<std::span<std::uint8_t>> room = NextEntry();
  if (!room || length > room->size()) return;
  if (!AreaReadable(data, length)) return;
  support::CopyFromFar(room->data(), data, static_cast<std::uint16_t>(length));  // fits: within the capacity
  CloseEntry(*room, key, length);
}

// The bytes follow the count, in the next segment of a huge object when the count
// ends its segment.
void AppendCounted(std::uint32_t key, support::FarPtr counted) {
  const std::optional<support::Fixed<qordd_counted_data>> c = support::ProbeFixed<qordd_counted_data>(counted);
  if (!c) return;
  AppendRaw(key, support::Advance(counted, QORDD_COUNTED_DATA_BYTES), c->Copy().count);
}

}  // namespace record
