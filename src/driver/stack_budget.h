#pragma once
// The driver's stack budget: the deepest each entry may go, in host bytes of the
// optimised build (the default and release presets), with the fullest probe. Measured
// by tests/reliability/stack_budget_test.cpp, which fails when an entry goes over.
#include <cstdint>

namespace driver::stack_budget {

inline constexpr std::uint32_t kReportAtTask = 3072;
inline constexpr std::uint32_t kReportAtInterrupt = 3072;
inline constexpr std::uint32_t kRead = 3584;
inline constexpr std::uint32_t kInit = 3584;

}  // namespace driver::stack_budget
