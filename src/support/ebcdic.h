#pragma once
// Host text to EBCDIC through one constant table.
#include <array>
#include <cstdint>

#include "support/far_ptr.h"

namespace support {

// The host code of each EBCDIC code: EbcdicTable[e] is the host byte for EBCDIC e.
// Every byte value occurs once, so the table has an exact inverse.
extern const std::array<std::uint8_t, 256> EbcdicTable;

// The EBCDIC code of one host byte.
std::uint8_t EbcdicOf(std::uint8_t host);
// count bytes from source converted into destination; no terminator is read or
// written, and offsets stay within their segments.
void ToEbcdic(FarPtr destination, FarPtr source, std::uint16_t count);
// The same between two places of the driver's own memory.
void ToEbcdicBytes(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t count);

}  // namespace support
