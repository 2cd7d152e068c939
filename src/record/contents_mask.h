#pragma once
// The contents mask: which sections the probe brings, computed before any entry.
#include <cstdint>

#include "record/probe_block.h"

namespace record {

namespace mask {
inline constexpr std::uint32_t kData = 0x0001 | 0x0100;
inline constexpr std::uint32_t kAlways = 0x0002;
inline constexpr std::uint32_t kError = 0x0004;
inline constexpr std::uint32_t kAlert = 0x0008;
inline constexpr std::uint32_t kMessage = 0x0010 | 0x0020;
inline constexpr std::uint32_t kEmptyAlert = 0x0200;
}  // namespace mask

std::uint32_t ContentsMask(const ProbeBlock& probe);

// An alert block of exactly "GA" and 23 zero bytes: the caller marks the alert as
// present but brings nothing for it. Fewer than 25 readable bytes are never that.
bool IsEmptyAlertBlock(support::FarPtr block);

}  // namespace record
