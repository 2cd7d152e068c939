#pragma once
// Memory probing and counted operations on far memory. The probes never fault; the
// other routines expect their caller to have probed what they touch.
#include <cstdint>

#include "support/far_ptr.h"

namespace support {

// Bytes readable from p to the end of its segment: 0 to 65536, as a 32-bit count.
std::uint32_t ReachableLength(FarPtr p);
// Bytes writable from p to the end of its segment, the same way.
std::uint32_t WritableLength(FarPtr p);
// 1 when a zero byte lies among the bytes reachable from p, else 0 (0 for null).
int TerminatedInReach(FarPtr p);
// Bytes before the first zero byte, looking at no more than 65535 bytes and none
// beyond what is reachable from p.
std::uint16_t StringLength(FarPtr p);
// TerminatedInReach and StringLength in one probe and one search: the length of the
// text at p, or -1 when p is null or no zero byte lies among its reachable bytes.
std::int32_t TerminatedLength(FarPtr p);

// Counted areas; each may run across the 64 KB boundaries of a huge object, walked by
// ForEachChunk (far_chunks.h).
FarPtr FarSearch(FarPtr p, std::uint8_t byte, std::uint16_t count);
int FarCompare(FarPtr a, FarPtr b, std::uint16_t count);
FarPtr FarCopy(FarPtr destination, FarPtr source, std::uint16_t count);
FarPtr FarFill(FarPtr destination, std::uint8_t byte, std::uint16_t count);
// The same copy between far memory and the driver's own (near) memory.
void CopyFromFar(void* destination, FarPtr source, std::uint16_t count);
void CopyToFar(FarPtr destination, const void* source, std::uint16_t count);

// Copies count / 2 words from source to destination with their bytes exchanged;
// nothing for a count below 2. Offsets stay within their segments.
void SwapCopy(FarPtr source, FarPtr destination, std::int16_t count);

// Single values from probed far memory, low byte first; each is one access of all its
// bytes, which must lie within the segment (a value at its last byte faults).
std::uint8_t FarByte(FarPtr p);
std::uint16_t FarWord(FarPtr p);
std::uint32_t FarLong(FarPtr p);
// A far pointer as it lies in memory: offset word, then selector word.
FarPtr FarPointer(FarPtr p);
void StoreFarByte(FarPtr p, std::uint8_t value);
void StoreFarWord(FarPtr p, std::uint16_t value);
void StoreFarLong(FarPtr p, std::uint32_t value);

}  // namespace support
