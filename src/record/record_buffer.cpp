#include "record/record_buffer.h"

#include <cstddef>
#include <cstring>
#include <span>

#include "support/byte_order.h"
#include "support/far_memory.h"

namespace record {

namespace {

constexpr char kDigitTable[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kNumberWorkArea = 34;  // 32 digits of radix 2 and the NUL

}  // namespace

// The length word is shared with the reader, so each entry loads it once and stores it
// once.
std::optional<std::span<std::uint8_t>> NextEntry() {
  RecordBuffer& r = Record();
  const std::uint32_t at = r.length;
  if (at + kEntryHeaderSize > kRecordCapacity) return std::nullopt;
  return std::span<std::uint8_t>(r.data + at + kEntryHeaderSize, kRecordCapacity - at - kEntryHeaderSize);
}

void CloseEntry(std::span<std::uint8_t> room, std::uint32_t key, std::uint32_t length) {
  RecordBuffer& r = Record();
  const std::span<std::uint8_t, kEntryHeaderSize> header(room.data() - kEntryHeaderSize, kEntryHeaderSize);
  support::Store32(header, offsetof(qordd_entry_header, length), length + kEntryHeaderSize);
  support::Store32(header, offsetof(qordd_entry_header, key), key);
  r.length = static_cast<std::uint16_t>(room.data() - r.data + length);
}

void EmptyRecord() { Record().length = 0; }

void AppendEntry(std::uint32_t key, support::FarPtr data, std::uint32_t length) {
  const std::optional<std::span<std::uint8_t>> room = NextEntry();
  if (!room || length > room->size()) return;
  support::CopyFromFar(room->data(), data, static_cast<std::uint16_t>(length));  // fits: within the capacity
  CloseEntry(*room, key, length);
}

void AppendNear(std::uint32_t key, const void* data, std::uint32_t length) {
  const std::optional<std::span<std::uint8_t>> room = NextEntry();
  if (!room || length > room->size()) return;
  if (length != 0) std::memcpy(room->data(), data, length);
  CloseEntry(*room, key, length);
}

void AppendNumber(std::uint32_t key, std::uint32_t value, std::uint16_t radix) {
  char work[kNumberWorkArea];
  std::size_t digits = 0;
  do {
    const auto r = static_cast<char>(value % radix);
    work[digits++] = static_cast<char>(r < 10 ? '0' + r : 'a' + (r - 10));
    value /= radix;
  } while (value != 0 && digits < kNumberWorkArea - 1);
  for (std::size_t i = 0, j = digits - 1; i < j; ++i, --j) {
    const char t = work[i];
    work[i] = work[j];
    work[j] = t;
  }
  work[digits] = '\0';
  AppendNear(key, work, static_cast<std::uint32_t>(digits + 1));
}

char* FormatDigits(std::uint16_t value, char* destination, std::int16_t radix, std::int16_t width) {
  if (radix < 2 || radix > 36) return nullptr;
  const auto base = static_cast<std::uint16_t>(radix);
  while (width > 0) {
    --width;
    destination[width] = kDigitTable[value % base];
    value = static_cast<std::uint16_t>(value / base);
  }
  return destination;
}

}  // namespace record
