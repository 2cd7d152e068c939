// Records a second with many calling drivers: `qordd run`'s own run (the reader
// draining every record, the calling drivers on threads of their own), each driver
// submitting the built-in scenario's probes and retrying a refused one without pause,
// beside the same run with one calling driver. Every case delivers the same number of
// records, so that the ratio of their times is the ratio of their records a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "probe/scenario.h"
#include "report.h"
#include "run/scenario_run.h"
#include "text/console.h"

namespace bench {

namespace {

// Each case submits the built-in scenario's 8 probes 128 times over per iteration,
// shared out among its calling drivers.
constexpr std::uint32_t kRounds = 128;

// `callers` calling drivers, each with every probe of the built-in scenario, `kRounds /
// callers` times over, retrying a refused probe at once for as long as it takes.
cli::Scenario ManyCallers(int callers) {
  const cli::Scenario builtIn = cli::LoadScenario(std::nullopt);
  std::vector<cli::ProbeLayout> probes;
  for (const cli::ScenarioDriver& d : builtIn.drivers) probes.insert(probes.end(), d.probes.begin(), d.probes.end());
  cli::Scenario s;
  s.clock = builtIn.clock;
  for (int i = 0; i < callers; ++i) {
    cli::ScenarioDriver d;
    d.name = "CALLER" + std::to_string(i);
    d.retry = {.tries = 1000000, .pauseMs = 0};
    d.repeat = kRounds / static_cast<std::uint32_t>(callers);
    d.probes = probes;
    s.drivers.push_back(std::move(d));
  }
  return s;
}

void Throughput(benchmark::State& state, int callers) {
  const cli::Scenario scenario = ManyCallers(callers);
  // The built-in scenario's probe with another function code is refused once, as in
  // `qordd run`; every other probe makes a record.
  std::uint64_t records = 0;
  for (const cli::ScenarioDriver& d : scenario.drivers)
    for (const cli::ProbeLayout& p : d.probes) records += p.function == QORDD_FUNCTION_SUBMIT_PROBE ? d.repeat : 0;
  cli::Console quiet(nullptr, nullptr);
  std::uint64_t calls = 0, delivered = 0;
  for (auto _ : state) {
    const cli::RunResult r = cli::RunScenario(scenario, {}, quiet);
    const cli::DriverTally total = r.Total();
    if (r.failure || !r.Whole() || total.accepted != records) {
      state.SkipWithError("a run did not deliver every probe");
      return;
    }
    calls += total.calls;
    delivered += r.delivered;
  }
  state.counters["records"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
  state.counters["calls_per_record"] = static_cast<double>(calls) / static_cast<double>(delivered);
}

void BM_Callers1(benchmark::State& state) { Throughput(state, 1); }
void BM_Callers4(benchmark::State& state) { Throughput(state, 4); }
void BM_Callers16(benchmark::State& state) { Throughput(state, 16); }
void BM_Callers64(benchmark::State& state) { Throughput(state, 64); }
BENCHMARK(BM_Callers1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Callers4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Callers16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Callers64)->UseRealTime()->Unit(benchmark::kMillisecond);

const Pair kOne(
    {.id = "8", .title = "records a second, 1 calling driver", .subject = "BM_Callers1", .goal = Goal::None});
const Pair kFour({.id = "8a",
                  .title = "records a second, 4 calling drivers",
                  .subject = "BM_Callers4",
                  .peer = "BM_Callers1",
                  .peerTitle = "1 calling driver",
                  .goal = Goal::ThroughputAtLeast,
                  .limit = 0.8});
const Pair kSixteen({.id = "8b",
                     .title = "records a second, 16 calling drivers",
                     .subject = "BM_Callers16",
                     .peer = "BM_Callers1",
                     .peerTitle = "1 calling driver",
                     .goal = Goal::ThroughputAtLeast,
                     .limit = 0.8});
const Pair kSixtyFour({.id = "8c",
                       .title = "records a second, 64 calling drivers",
                       .subject = "BM_Callers64",
                       .peer = "BM_Callers1",
                       .peerTitle = "1 calling driver",
                       .goal = Goal::ThroughputAtLeast,
                       .limit = 0.7});

}  // namespace

}  // namespace bench
