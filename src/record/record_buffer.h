#pragma once
// The one keyed record: a flat run of entries, each a 32-bit entry length (header
// included), a 32-bit key and the data, little-endian, back to back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "qordd/record.h"
#include "support/data_segment.h"
#include "support/far_ptr.h"
#include "support/shared_word.h"

namespace record {

inline constexpr std::uint16_t kRecordCapacity = QORDD_RECORD_CAPACITY;
inline constexpr std::uint32_t kEntryHeaderSize = sizeof(qordd_entry_header);

struct RecordBuffer {
  support::SharedWord<std::uint16_t> length;  // bytes of entries in use
  std::uint8_t data[kRecordCapacity];         // the entries
};
static_assert(offsetof(RecordBuffer, length) == 0 && offsetof(RecordBuffer, data) == 2);
static_assert(sizeof(RecordBuffer) == sizeof(std::uint16_t) + kRecordCapacity);

inline RecordBuffer& Record() { return support::InDataSegment<RecordBuffer, support::layout::kRecordBuffer>(); }
// The record data as a far pointer into the driver's data segment.
inline support::FarPtr RecordDataFar() {
  return support::OwnData(
      static_cast<std::uint16_t>(support::layout::kRecordBuffer.offset + offsetof(RecordBuffer, data)));
}

void EmptyRecord();

// An entry filled in place. NextEntry answers where the next entry's data go, as many
// bytes as it can hold, or nothing when not even its header fits; CloseEntry takes the
// first `length` (at most the room's size) of them into the record under `key`. Nothing
// else may be appended in between. An entry that does not fit is left out by not
// closing it.
std::optional<std::span<std::uint8_t>> NextEntry();
void CloseEntry(std::span<std::uint8_t> room, std::uint32_t key, std::uint32_t length);

// Appends an entry of `length` bytes copied from far memory, which may run on into the
// next segments of a huge object; data may be null when the length is 0. An entry
// that would end beyond the capacity is dropped whole.
void AppendEntry(std::uint32_t key, support::FarPtr data, std::uint32_t length);
// The same for bytes of the driver's own: its stack and its data segment (the alert work area).
void AppendNear(std::uint32_t key, const void* data, std::uint32_t length);
// Appends the number text of value in radix (10 or 16): digits, lower-case letters
// for digit values from 10, no leading zeros, then a NUL.
void AppendNumber(std::uint32_t key, std::uint32_t value, std::uint16_t radix);
// Writes exactly width digits of value in radix at destination, right-aligned and
// padded with 0, no NUL; null, writing nothing, when the radix is outside 2 to 36.
char* FormatDigits(std::uint16_t value, char* destination, std::int16_t radix, std::int16_t width);

}  // namespace record
