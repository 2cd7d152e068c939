// `qordd run` on a stand-in with too little memory for some of its probes: each such
// probe is counted as not placed and never called, the others run as usual, and the
// run is not done.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "platform/physical_memory.h"
#include "probe/json_input.h"
#include "probe/scenario.h"
#include "render/outcome_render.h"
#include "run/scenario_run.h"
#include "text/console.h"

namespace {

// BIG's probe has 20 data items of 40,000 bytes, each in a segment of its own: 880 KB
// with their gaps, more than the 1 MB machine has left once the driver is loaded.
std::string Scenario() {
  std::string items;
  for (int i = 0; i < 20; ++i) items += std::string(i ? "," : "") + R"({"text": ")" + std::string(40000, 'x') + R"("})";
  return R"({"drivers": [
    {"name": "BIG", "repeat": 3, "retry": {"tries": 100000, "pause_ms": 0},
     "probes": [{"text": "big", "product": {"text": "P"}, "data": {"items": [)" +
         items + R"(]}}]},
    {"name": "SMALL", "repeat": 5, "retry": {"tries": 100000, "pause_ms": 0},
     "probes": [{"text": "small", "product": {"text": "P"}}]}]})";
}

struct Finished {
  cli::RunResult result;
  std::string summary;
};

Finished RunOn(std::uint64_t memory) {
  const nlohmann::json json = cli::ParseJson(Scenario());
  const cli::Scenario scenario = cli::ParseScenario(cli::Node(json, ""));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
  cli::Console console(out.get(), nullptr);
  cli::RunOptions options;
  options.memory = memory;
  Finished r{cli::RunScenario(scenario, options, console), ""};
  r.summary = cli::SummaryText(r.result, options);
  return r;
}

void ExpectEveryProbeAccountedFor(const cli::RunResult& r) {
  for (const cli::DriverTally& d : r.drivers)
    EXPECT_EQ(d.probes, d.accepted + d.dropped + d.rejected + d.notPlaced) << d.name;
  EXPECT_EQ(r.delivered, r.Total().accepted);
}

TEST(RunOutOfMemory, ProbesThatCannotBePlacedAreCountedAndTheRunIsNotDone) {
  const Finished run = RunOn(platform::PhysicalMemory::kBottom + platform::PhysicalMemory::kKernelReserve + 0x100000);
  ASSERT_FALSE(run.result.failure) << run.result.failure->Line();
  ASSERT_EQ(run.result.drivers.size(), 2u);
  const cli::DriverTally& big = run.result.drivers[0];
  EXPECT_EQ(big.probes, 3u);
  EXPECT_EQ(big.notPlaced, 3u);
  EXPECT_EQ(big.calls, 0u) << "a probe that was not placed is never submitted to the driver";
  ExpectEveryProbeAccountedFor(run.result);
  EXPECT_FALSE(run.result.Whole());

  const auto total = run.summary.find("  total ");
  ASSERT_NE(total, std::string::npos) << run.summary;
  std::istringstream row(run.summary.substr(total));
  std::string name;
  unsigned long long submitted = 0, calls = 0, accepted = 0, dropped = 0, refused = 0, notPlaced = 0;
  row >> name >> submitted >> calls >> accepted >> dropped >> refused >> notPlaced;
  EXPECT_NE(run.summary.find(" not placed "), std::string::npos) << run.summary;
  EXPECT_EQ(notPlaced, run.result.Total().notPlaced) << run.summary;
}

TEST(RunOutOfMemory, OnTheWholeMachineTheSameScenarioIsDone) {
  const Finished run = RunOn(cli::kMachineMemory);
  ASSERT_FALSE(run.result.failure) << run.result.failure->Line();
  EXPECT_EQ(run.result.Total().notPlaced, 0u);
  EXPECT_EQ(run.result.drivers[0].accepted, 3u);
  ExpectEveryProbeAccountedFor(run.result);
  EXPECT_TRUE(run.result.Whole());
}

}  // namespace
