// The handoff on one processor, as the machine ran it: every schedule of a small
// scenario with up to two preemptions (an interrupt-time call, a wake-up with no event,
// the reader preempted in its own code), and a run fixed by its choices alone.
#include "common/schedule_explorer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "common/driver_machine.h"
#include "common/handoff_scenario.h"
#include "host/reader_thread.h"
#include "platform/one_processor.h"
#include "platform/reading_process.h"

namespace {

using testing_support::HandoffScenario;

struct ExploreCase {
  const char* name;
  HandoffScenario scenario;
};

void PrintTo(const ExploreCase& c, std::ostream* os) { *os << c.name; }

class ScheduleExplorer : public ::testing::TestWithParam<ExploreCase> {};

TEST_P(ScheduleExplorer, NoScheduleLosesDuplicatesOrStrandsARecord) {
  const HandoffScenario& s = GetParam().scenario;
  const auto run = [&](platform::Chooser& c) { return testing_support::RunHandoff(s, c).faults; };
  const auto e = testing_support::Explore(run, testing_support::BoundsFromEnvironment({}));
  std::printf("%s: %s\n", GetParam().name, testing_support::Describe(e).c_str());
  RecordProperty("schedules", static_cast<int>(e.schedules));
  EXPECT_TRUE(e.failing.empty()) << testing_support::Describe(e);
  EXPECT_GE(e.deepest, 1u) << "not even every schedule with one preemption was run";
}

// Two calling drivers, one of them at interrupt time, and the reader; a READ racing a
// submission, with the reader woken once with no event; an interrupt nested in an
// interrupt-time call.
INSTANTIATE_TEST_SUITE_P(
    Handoff, ScheduleExplorer,
    ::testing::Values(ExploreCase{"TwoDriversOneAtInterruptTime", {.reads = 2, .taskProbes = 1, .interruptProbes = 1}},
                      ExploreCase{"AReadRacingASubmission", {.reads = 2, .taskProbes = 2, .spuriousWakes = 1}},
                      ExploreCase{"AnInterruptNestedInAnInterruptTimeCall",
                                  {.reads = 2, .taskProbes = 1, .interruptProbes = 2}},
                      ExploreCase{"AWakeUpWithNoEventAndAnInterruptTimeCall",
                                  {.reads = 2, .taskProbes = 1, .interruptProbes = 1, .spuriousWakes = 1}}),
    [](const ::testing::TestParamInfo<ExploreCase>& param) { return std::string(param.param.name); });

// A run is fixed by its seed: the same records, byte for byte, every time; and the
// schedule it made replays it.
TEST(OneProcessor, ARunWithTheSameSeedGivesTheSameRecords) {
  const HandoffScenario s{.reads = 4, .taskProbes = 4, .interruptProbes = 2, .spuriousWakes = 1};
  bool scheduleMattered = false;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    platform::SeededChooser first(seed, 8), second(seed, 8);
    const auto a = testing_support::RunHandoff(s, first);
    const auto b = testing_support::RunHandoff(s, second);
    EXPECT_TRUE(a.faults.empty()) << a.faults.front();
    EXPECT_EQ(a.records, b.records) << "seed " << seed;
    EXPECT_EQ(platform::ScheduleText(first.Decisions()), platform::ScheduleText(second.Decisions()));

    std::vector<unsigned> choices;
    ASSERT_TRUE(platform::ParseSchedule(platform::ScheduleText(first.Decisions()), choices));
    platform::ReplayChooser replay(choices);
    EXPECT_EQ(testing_support::RunHandoff(s, replay).records, a.records) << "seed " << seed;

    platform::ReplayChooser plain;
    scheduleMattered = scheduleMattered || testing_support::RunHandoff(s, plain).delivered != a.delivered;
  }
  EXPECT_TRUE(scheduleMattered) << "no seed gave another order of records than the plain schedule";
}

TEST(OneProcessor, SchedulesReadBackAsTheyWereWritten) {
  std::vector<unsigned> choices;
  ASSERT_TRUE(platform::ParseSchedule("2:1 5:3", choices));
  EXPECT_EQ(choices, (std::vector<unsigned>{0, 0, 1, 0, 0, 3}));
  EXPECT_TRUE(platform::ParseSchedule("", choices));
  EXPECT_TRUE(choices.empty());
  for (const char* bad : {"2", "2:", ":1", "2:0", "x:1", "2:1x", "-1:1"}) {
    EXPECT_FALSE(platform::ParseSchedule(bad, choices)) << bad;
  }
}

// The kernel is not preempted: a calling driver that tries again at task time without
// yielding keeps the reader it woke from running, so its record is never taken; a
// yield lets the reader run.
TEST(OneProcessor, ACallingDriverThatDoesNotYieldStarvesTheReader) {
  testing_support::DriverMachine dm;
  platform::CallerMemory mem(dm.machine);
  const auto probe = testing_support::PutProbeBlock(mem,
                                                    {.probeText = mem.PutText("t"), .productId = mem.PutText("PX")});
  platform::ReplayChooser chooser;
  platform::OneProcessor processor(dm.machine, chooser);
  platform::ReadingProcess reader(dm.machine, dm.driver);
  std::vector<std::uint16_t> statuses;
  std::thread readerThread([&] {
    platform::Machine::Binding self(dm.machine, reader.Proc());
    reader.Open();
    reader.Read();
    reader.Read();
  });
  processor.WaitForArrivals(1);
  std::thread driver([&] {
    platform::Machine::Binding self(dm.machine, dm.machine.KernelProcess());
    for (int i = 0; i < 20; ++i) statuses.push_back(testing_support::Submit(dm.idc, mem, 1, 1, probe).status);
    dm.machine.Yield();
    statuses.push_back(testing_support::Submit(dm.idc, mem, 1, 2, probe).status);
  });
  processor.WaitForArrivals(2);
  processor.Start();
  driver.join();
  processor.WaitUntilIdle();
  EXPECT_EQ(statuses.front(), QORDD_STATUS_ACCEPTED);
  for (std::size_t i = 1; i < 20; ++i) EXPECT_EQ(statuses[i], QORDD_STATUS_RECORD_WAITING) << i;
  EXPECT_EQ(statuses.back(), QORDD_STATUS_ACCEPTED);
  readerThread.join();
}

}  // namespace
