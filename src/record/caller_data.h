#pragma once
// Entries whose data comes from the calling driver's memory, read only as far as a
// probe has said it can be read.
#include <cstdint>
#include <optional>

#include "support/far_ptr.h"
#include "support/reached.h"

namespace record {

// A NUL-terminated text and its NUL, found within the text's reach; the empty text (one
// NUL) when nothing is reachable or no NUL lies within the reach.
void AppendText(std::uint32_t key, const support::Reached& text);
// The same for a text that a block's reach may not reach at all.
void AppendText(std::uint32_t key, const std::optional<support::Reached>& text);
// The same for a text the caller points to: probed here.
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
