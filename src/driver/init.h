#pragma once
// Initialization: the INIT request, once, before anything else.
#include <cstdint>

#include "support/far_ptr.h"

namespace driver {

inline constexpr std::uint16_t kResidentCodeEnd = 3540;
inline constexpr std::uint16_t kResidentDataEnd = 61632;

// Takes over the kernel's service entry, fetches the global information segment,
// gives the handover words their starting values and tells the kernel what to keep.
// Never fails: answers the done status word.
std::uint16_t Initialize(support::FarPtr requestPacket);

// Initialization's own code segment, which it locks.
std::uint16_t InitCodeSelector();
std::uint16_t* InitCodeSelectorSlot();

}  // namespace driver
