// qordd_bench: every case beside its limit or peer, measured in one run.
//
//   qordd_bench [--doc=PATH] [--allocation-probes=N] [--process-runs=N] [benchmark flags]
//   qordd_bench --follow-only
//
// --doc writes the summary into the document at PATH (scripts/bench.sh passes
// docs/performance.md). --allocation-probes and --process-runs say how many probes
// the allocation count takes and how many times `qordd format` is run. Repetitions
// (--benchmark_repetitions) give the spread of each ratio, and
// --benchmark_enable_random_interleaving=true mixes the repetitions of all cases, so
// that the two sides of a pair run close together in time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases.h"
#include "report.h"

namespace {

// The value of --name=value, or nothing; found arguments are taken out of argv.
bool TakeFlag(int& argc, char** argv, const char* name, std::string& value) {
  const std::string prefix = std::string("--") + name + "=";
  bool found = false;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
      found = true;
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  return found;
}

// A benchmark flag's value as the library will read it, without taking it.
std::string PeekFlag(int argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  std::string value;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) value = argv[i] + prefix.size();
  return value;
}

// This binary, for the processes it starts of itself.
std::string SelfPath(const char* argv0) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return argv0;
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::string steps; TakeFlag(argc, argv, "format-steps", steps)) return bench::FormatSteps(steps);
  if (argc == 2 && std::strcmp(argv[1], "--follow-only") == 0) {
    bench::MeasureFollowLatency();
    bench::PrintRows(bench::Reporter(benchmark::ConsoleReporter::OO_Tabular).Rows());
    return 0;
  }
  std::string doc, probes = "1000", runs = "30";
  const bool writeDoc = TakeFlag(argc, argv, "doc", doc);
  TakeFlag(argc, argv, "allocation-probes", probes);
  TakeFlag(argc, argv, "process-runs", runs);
  const std::string repetitions = PeekFlag(argc, argv, "benchmark_repetitions");
  const std::string interleaved = PeekFlag(argc, argv, "benchmark_enable_random_interleaving");

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only for a terminal: the run is often kept in a file.
  bench::Reporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bench::CountAllocations(std::max(1, std::atoi(probes.c_str())));
  bench::MeasureFormatProcess(SelfPath(argv[0]), std::max(1, std::atoi(runs.c_str())));
  bench::MeasureDecodeProcess();
  bench::MeasureFollowLatency();

  const std::vector<bench::Row> rows = reporter.Rows();
  bench::PrintRows(rows);
  if (writeDoc) {
    const bench::RunFacts facts = bench::CollectFacts(repetitions.empty() ? 1 : std::atoi(repetitions.c_str()),
                                                      interleaved == "true");
    if (!bench::WriteDocument(doc, rows, facts)) {
      std::fprintf(stderr, "qordd_bench: cannot write %s\n", doc.c_str());
      return 1;
    }
    std::printf("\nwritten into %s\n", doc.c_str());
  }
  return 0;
}
