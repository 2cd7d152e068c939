// The driver's deepest stack use per entry with the fullest probe, against its budget
// (driver/stack_budget.h). The figures are printed, one line an entry, for
// docs/reliability.md: `ctest --preset default -R StackBudget -V`.
#include "driver/stack_budget.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/driver_machine.h"
#include "common/reader_thread.h"
#include "full_probe.h"
#include "platform/cpu.h"
#include "platform/stack_use.h"

namespace {

using testing_support::DriverMachine;

static_assert(driver::stack_budget::kReportAtTask <= platform::kKernelStackBytes);
static_assert(driver::stack_budget::kRead <= platform::kKernelStackBytes);
static_assert(driver::stack_budget::kInit <= platform::kKernelStackBytes);
static_assert(driver::stack_budget::kReportAtInterrupt <= platform::kInterruptStackBytes);

// Sanitizers and unoptimised code inflate frames several times over: the budget is of
// the optimised build, so there the figures are printed and not held to it.
#if defined(QORDD_SANITIZED_BUILD) || !defined(__OPTIMIZE__)
constexpr bool kBudgetBuild = false;
#else
constexpr bool kBudgetBuild = true;
#endif

struct EntryUse {
  const char* entry;
  std::uint32_t used;
  std::uint32_t budget;
};

// Each entry on its fullest path: the fullest probe accepted while the reader waits in
// its READ, so that the record is formatted and the reader woken, at task time and at
// interrupt time; the READ that delivers it; INIT at boot.
std::vector<EntryUse> MeasureEntries() {
  namespace budget = driver::stack_budget;
  platform::MeasureStackDepth(true);
  DriverMachine dm;
  const std::uint32_t init = dm.machine.StackUseOf(dm.thread.Id()).init;
  platform::CallerMemory mem{dm.machine, {.size = 16384}};
  const platform::FarPtr probe = testing_support::PutFullProbe(mem, "stack depth of the fullest probe");
  testing_support::ReaderThread reader(dm);

  std::size_t reads = 0;
  const auto deliverOne = [&](bool atInterrupt) {
    reader.Read();
    reader.WaitUntilBlocked();
    dm.machine.ClearStackUse(reader.Id());
    dm.machine.ClearStackUse(dm.thread.Id());
    if (atInterrupt) {
      platform::Machine::KernelSection inKernel;
      platform::ArmInterrupt(1, [&] { testing_support::Submit(dm.idc, mem, 1, 1, probe); });
      platform::InterruptWindow();
    } else {
      EXPECT_EQ(testing_support::Submit(dm.idc, mem, 1, 1, probe).status, QORDD_STATUS_ACCEPTED);
    }
    EXPECT_EQ(reader.WaitForResults(++reads).back().read.status, QORDD_READ_DONE);
    reader.Drain();
  };
  deliverOne(false);
  const platform::StackUse atTask = dm.machine.StackUseOf(dm.thread.Id());
  const std::uint32_t read = dm.machine.StackUseOf(reader.Id()).task;
  deliverOne(true);
  const platform::StackUse atInterrupt = dm.machine.StackUseOf(dm.thread.Id());
  return {{"report entry at task time", atTask.task, budget::kReportAtTask},
          {"report entry at interrupt time", atInterrupt.interrupt, budget::kReportAtInterrupt},
          {"READ", read, budget::kRead},
          {"INIT", init, budget::kInit}};
}

TEST(StackBudget, EachEntrysDeepestUseWithTheFullestProbeIsWithinItsBudget) {
  const std::vector<EntryUse> uses = MeasureEntries();
  for (const EntryUse& u : uses) {
    std::printf("stack use: %-31s %5u bytes, budget %5u\n", u.entry, u.used, u.budget);
    EXPECT_GT(u.used, 0u) << u.entry << " was not measured";
  }
  if (!kBudgetBuild) GTEST_SKIP() << "sanitizer or unoptimised build: frames are larger than the budget's build";
  for (const EntryUse& u : uses) EXPECT_LE(u.used, u.budget) << u.entry << " goes over its stack budget";
}

}  // namespace
