#pragma once
// The checks of a caller's section block. A check that fails appends its error entry
// (the number text of code x 65536 + value) and answers false; the caller then
// abandons, at once and appending nothing more, the unit of work its guard covers:
// returning false up to the routine that set the guard, which ends the section, skips
// the sub-block, or goes on with the next item.
#include <cstdint>

#include "support/far_ptr.h"

namespace record {

// The eye-catcher number of two letters: the first in the low byte.
constexpr std::uint16_t EyeCatcherOf(const char* two) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(two[0]) | static_cast<std::uint8_t>(two[1]) << 8);
}

// Appends the error entry for a fault that is repaired rather than abandoned.
void RecordError(std::uint16_t code, std::uint16_t value);

// The block's first two bytes, read as one little-endian number, must equal one of
// the two-letter codes written back to back in `accepted`: the interface's eye-catchers
// one after another, as QORDD_EYE_ALERT QORDD_EYE_ALERT_IN QORDD_EYE_ALERT_AP. The
// block's first two bytes must be readable.
[[nodiscard]] bool CheckEyeCatcher(support::FarPtr block, const char* accepted, std::uint16_t code);

// As CheckEyeCatcher, after testing that the block's fixed part is readable whole:
// when it is not, the failure is reported with the value 0 and nothing is read.
[[nodiscard]] bool CheckBlock(support::FarPtr block, std::uint32_t fixedPart, const char* accepted,
                              std::uint16_t code);

// low <= value <= high, compared signed.
[[nodiscard]] bool CheckRange(std::int16_t value, std::int16_t low, std::int16_t high, std::uint16_t code);

// The eye-catcher number of a block whose first two bytes are readable.
std::uint16_t EyeCatcher(support::FarPtr block);

}  // namespace record
