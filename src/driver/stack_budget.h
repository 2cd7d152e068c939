#pragma once
// The driver's stack budget: the deepest each entry may go with the fullest probe, in
// host bytes of the optimised build (the default preset, g++ -O2). Each is the entry's
// measured use (docs/reliability.md, "Stack depth": about 1.9 to 2.4 KB) with about half
// as much again for headroom, rounded up to 512 bytes, and lies within the stack the
// stand-in gives (platform/stack_use.h: 8 KB kernel stack at task time, 4 KB interrupt
// stack), as the real machine gave a driver a few KB. The report entry at interrupt time
// counts from the interrupted point, the calling driver's handler included.
// tests/reliability/stack_budget_test.cpp measures them and fails when one goes over.
#include <cstdint>

namespace driver::stack_budget {

inline constexpr std::uint32_t kReportAtTask = 3072;
inline constexpr std::uint32_t kReportAtInterrupt = 3072;
inline constexpr std::uint32_t kRead = 3584;
inline constexpr std::uint32_t kInit = 3584;

}  // namespace driver::stack_budget
