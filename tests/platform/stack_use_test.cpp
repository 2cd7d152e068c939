// The stand-in's stacks: an entry's depth counts from the far call into it, on the
// kernel stack; an interrupt handler's from the interrupted point, on the interrupt
// stack; and going deeper than either stops the machine.
#include "platform/stack_use.h"

#include <gtest/gtest.h>

#include "common/case_name.h"
#include "common/deadline.h"
#include "platform/cpu.h"
#include "platform/machine.h"

namespace {

using platform::Machine;

// What the entry below does, in bytes of stack it reaches: before an interrupt, in the
// interrupt's handler (none when 0), and after it.
struct Plan {
  std::uint32_t before = 0;
  std::uint32_t handler = 0;
  std::uint32_t after = 0;
};
thread_local Plan tPlan;

// Uses `bytes` of stack below this frame, as a local array that is written.
[[gnu::noinline]] void Reach(std::uint32_t bytes) {
  if (bytes == 0) return;
  auto* block = static_cast<volatile std::byte*>(__builtin_alloca(bytes));
  for (std::uint32_t i = 0; i < bytes; ++i) block[i] = std::byte{1};
}

void PlannedEntry(platform::Registers&) {
  Reach(tPlan.before);
  if (tPlan.handler != 0) {
    platform::ArmInterrupt(1, [] { Reach(tPlan.handler); });
    platform::InterruptWindow();
  }
  Reach(tPlan.after);
}

// A far call into the planned entry at task time, on a fresh machine: the thread's
// deepest uses.
platform::StackUse CallPlannedEntry(const Plan& plan) {
  Machine m;
  Machine::Binding t(m, m.KernelProcess());
  const std::uint16_t code = m.AllocSegment({.size = 16, .type = platform::SegmentType::CodeExecuteRead});
  m.RegisterEntry({0, code}, PlannedEntry);
  tPlan = plan;
  platform::Registers regs;
  {
    Machine::KernelSection inKernel;
    platform::FarCall({0, code}, regs);
  }
  return m.StackUseOf(t.Id());
}

// What lies between the measured top and the byte reached: the frames of the calls.
constexpr std::uint32_t kFrames = 1024 * platform::kStackBuildScale;

struct DepthCase {
  const char* what;
  Plan plan;
  std::uint32_t task;       // reached by the entry itself
  std::uint32_t interrupt;  // by the handler; 0 for none
};

class StackDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(StackDepth, CountsEachStacksOwnBytes) {
  const DepthCase& c = GetParam();
  platform::MeasureStackDepth(true);
  const platform::StackUse use = CallPlannedEntry(c.plan);
  EXPECT_GE(use.task, c.task);
  EXPECT_LT(use.task, c.task + kFrames);
  if (c.interrupt == 0) {
    EXPECT_EQ(use.interrupt, 0u);
  } else {
    EXPECT_GE(use.interrupt, c.interrupt);
    EXPECT_LT(use.interrupt, c.interrupt + kFrames);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, StackDepth,
    ::testing::Values(
        DepthCase{"an entry, from the far call into it", {.before = 3000}, 3000, 0},
        DepthCase{
            "a handler, on the interrupt stack and not the entry's", {.before = 1000, .handler = 3000}, 1000, 3000},
        DepthCase{"the entry's use after an interrupt", {.before = 400, .handler = 3000, .after = 1200}, 1200, 3000}),
    casename::ByWhat{});

struct OverflowCase {
  const char* what;
  Plan plan;
  const char* line;
};

class StackOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(StackOverflow, StopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The stack's end is guarded whether or not the depth is measured.
  for (const bool whole : {false, true}) {
    platform::MeasureStackDepth(whole);
    QORDD_EXPECT_DEATH(CallPlannedEntry(GetParam().plan), GetParam().line) << (whole ? "depth measured" : "guarded");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, StackOverflow,
    ::testing::Values(
        OverflowCase{"an entry deeper than the kernel stack",
                     {.before = platform::kKernelStackBytes + 256},
                     "qordd stand-in: kernel stack overflow: the driver used [0-9]+ bytes of the [0-9]+-byte kernel "
                     "stack at task time"},
        OverflowCase{"a handler deeper than the interrupt stack",
                     {.handler = platform::kInterruptStackBytes + 256},
                     "qordd stand-in: interrupt stack overflow: the handler used [0-9]+ bytes of the [0-9]+-byte "
                     "interrupt stack"}),
    casename::ByWhat{});

}  // namespace
