#pragma once
// Entries whose data comes from the calling driver's memory, read only as far as a
// probe has said it can be read.
#include <cstdint>

#include "support/far_ptr.h"

namespace record {

// The far pointer `offset` bytes into a block, or null when that would lie past
// offset 0xFFFF: offsets within a block never wrap to the start of its segment.
support::FarPtr FieldAt(support::FarPtr block, std::uint32_t offset);

// A NUL-terminated text and its NUL; the empty text (one NUL) when the pointer is
// null or unreadable, or no NUL lies within its reachable bytes.
void AppendText(std::uint32_t key, support::FarPtr text);
// A text in a fixed slot of a block already copied out of the caller's memory: up to
// its NUL, or when the slot holds none, the slot's bytes, followed by a NUL.
void AppendSlotText(std::uint32_t key, const char* slot, std::uint16_t width);
// `length` raw bytes, which may continue from a segment readable to offset 0xFFFF
// into the next segment of a huge object; left out when any of them is unreadable.
void AppendRaw(std::uint32_t key, support::FarPtr data, std::uint32_t length);
// A qordd_counted_data: its count within its own segment, then that many raw bytes;
// left out when the count or any byte is unreadable.
void AppendCounted(std::uint32_t key, support::FarPtr counted);

// Whether `length` bytes from p can be read, across the boundaries of a huge object.
bool AreaReadable(support::FarPtr p, std::uint32_t length);

}  // namespace record
