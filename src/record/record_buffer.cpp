#include "record/record_buffer.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

#include "support/far_memory.h"

namespace record {

namespace {

constexpr char kDigitTable[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kNumberDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";  // number texts are lower case
constexpr std::size_t kNumberWorkArea = 34;                               // 32 digits of radix 2 and the NUL

// Where the next entry begins: the formatter's own word, which only the submission
// that holds the handoff touches, so it is read and written with no interrupt window.
//
// The record's length is the word the reader's READ copies by, stored once as each
// entry is complete, so that the record always reads as whole entries. Nothing else can
// see it in between: a probe at interrupt time, or on another thread, is refused while
// this submission runs (submitBusy) before it touches the record, and the READ copies
// the record only once it is marked ready, after the formatter has returned.
std::uint16_t& Cursor() { return support::InDataSegment<std::uint16_t, support::layout::kRecordCursor>(); }

// The digits of value, least significant last, written backwards to just before `end`;
// answers the first. A constant radix divides by multiplying.
template <std::uint32_t Radix>
char* DigitsBefore(char* end, std::uint32_t value) {
  do {
    *--end = kNumberDigits[value % Radix];
    value /= Radix;
  } while (value != 0);
  return end;
}

// Any other radix, as the callers never pass: at most the work area's digits.
char* DigitsBefore(char* end, const char* begin, std::uint32_t value, std::uint16_t radix) {
  do {
    const std::uint32_t r = value % radix;
    *--end = static_cast<char>(r < 10 ? '0' + r : 'a' + (r - 10));
    value /= radix;
  } while (value != 0 && end > begin);
  return end;
}

}  // namespace

std::optional<std::span<std::uint8_t>> NextEntry() {
  const std::uint32_t at = Cursor();
  if (at + kEntryHeaderSize > kRecordCapacity) return std::nullopt;
  return std::span<std::uint8_t>(Record().data + at + kEntryHeaderSize, kRecordCapacity - at - kEntryHeaderSize);
}

// The header goes in as one store, the interface's own layout in the processor's
// byte order (low byte first).
void CloseEntry(std::span<std::uint8_t> room, std::uint32_t key, std::uint32_t length) {
  static_assert(std::endian::native == std::endian::little);
  RecordBuffer& r = Record();
  const qordd_entry_header header{length + kEntryHeaderSize, key};
  std::memcpy(room.data() - kEntryHeaderSize, &header, sizeof header);
  const auto end = static_cast<std::uint16_t>(room.data() - r.data + length);
  Cursor() = end;
  r.length = end;
}

void EmptyRecord() {
  Cursor() = 0;
  Record().length = 0;
}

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
  char* const end = work + kNumberWorkArea - 1;
  *end = '\0';
  char* first = nullptr;
  switch (radix) {
    case 16: first = DigitsBefore<16>(end, value); break;
    case 10: first = DigitsBefore<10>(end, value); break;
    default: first = DigitsBefore(end, work, value, radix); break;
  }
  AppendNear(key, first, static_cast<std::uint32_t>(end - first + 1));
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
