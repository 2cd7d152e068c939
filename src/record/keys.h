#pragma once
// The keys of the record's entries, grouped by section.
#include <cstdint>

namespace record::key {

inline constexpr std::uint32_t kProbeText = 0x0008;
inline constexpr std::uint32_t kProbeNumber = 0x0009;
inline constexpr std::uint32_t kDate = 0x0101;
inline constexpr std::uint32_t kTime = 0x0102;
inline constexpr std::uint32_t kProbeTextAgain = 0x0104;
inline constexpr std::uint32_t kContentsMask = 0x0118;
inline constexpr std::uint32_t kError = 0x0901;

}  // namespace record::key
