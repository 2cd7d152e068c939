#pragma once
// Passing elements through an open channel: bare values, and copies of data in shared
// segments given to the queue's owner. Results are plain: 1 or 0, a request code or 0
// (the same value as a request code of 0), the kernel's return code for a peek.
#include <cstdint>

#include "support/far_ptr.h"

namespace queue {

using support::FarPtr;

int WriteElement(FarPtr record, std::uint8_t priority, std::uint16_t request, std::uint16_t length,
                 std::uint32_t address);

// Copies `size` bytes at `data` into a new giveable segment, gives it to the queue's
// owner and writes an element whose address holds the owner's selector in its low word
// and 0 in its high word. The sender's own selector is freed whatever happens; when the
// segment cannot be allocated or given, nothing is written and nothing is left
// allocated. Once given, the segment is the owner's, even if the write then fails.
// An owner sending to its own queue gives nothing: the element names its own
// selector, which stays allocated for ReceiveCopy, or is freed when the write fails.
int SendCopy(FarPtr record, std::uint8_t priority, std::uint16_t request, std::uint16_t size, FarPtr data);

// Takes the first element, waiting until there is one; its length goes to the word at
// `length`, its address to the 32-bit value at `address`.
std::uint16_t ReadElement(FarPtr record, FarPtr length, FarPtr address);

// Takes the first element, as SendCopy wrote it, copies its bytes to `destination` and
// frees the segment that held them. When the read fails nothing is copied or freed; an
// element whose address names no segment that holds its length is taken but neither
// copied nor freed. Both answer 0.
std::uint16_t ReceiveCopy(FarPtr record, FarPtr length, FarPtr destination);

// 1 only when the peek says the queue is empty; every other answer, success included, is 0.
int ChannelEmpty(FarPtr record);
std::uint16_t PeekChannel(FarPtr record);

}  // namespace queue
