#pragma once
// The checks of a caller's section block. A check that fails appends its error entry
// (key 0x0901, the number text of code x 65536 + value) and answers false; the caller
// then abandons, at once and appending nothing more, the unit of work its guard
// covers: returning false up to the routine that set the guard, which ends the
// section, skips the sub-block, or goes on with the next item.
#include <cstdint>

#include "support/far_ptr.h"

namespace record {

namespace error_code {
inline constexpr std::uint16_t kProductId = 0x0103;
inline constexpr std::uint16_t kMessage = 0x0301;
inline constexpr std::uint16_t kInsertCount = 0x0303;
inline constexpr std::uint16_t kErrorBlock = 0x0401;
inline constexpr std::uint16_t kErrorText = 0x0403;
inline constexpr std::uint16_t kDataBlock = 0x0501;
inline constexpr std::uint16_t kNoNameForA = 0x0503;
inline constexpr std::uint16_t kDataType = 0x0504;
inline constexpr std::uint16_t kItemCount = 0x0505;
inline constexpr std::uint16_t kDataKind = 0x0656;
inline constexpr std::uint16_t kNameKind = 0x06A0;
inline constexpr std::uint16_t kAlertBlock = 0x0717;
}  // namespace error_code

// Appends the error entry for a fault that is repaired rather than abandoned.
void RecordError(std::uint16_t code, std::uint16_t value);

// The block's first two bytes, read as one little-endian number, must equal one of
// the two-letter codes written back to back in `accepted`. The block's first two
// bytes must be readable.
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
