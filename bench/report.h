#pragma once
// Each benchmark case beside its limit or peer: the pairs, the reporter that gathers
// their times from one run, and the summary that goes to the terminal and into
// docs/performance.md. Only ratios taken within one run count: the machines are
// shared, and absolute times drift from minute to minute.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

enum class Goal {
  TimeAtMost,         // subject time / peer time must not exceed the limit
  ThroughputAtLeast,  // peer time / subject time must reach the limit
  // (subject time - peer time) / items must not exceed the limit, in seconds: the
  // cost of the items the subject has beyond its peer
  DifferencePerItemAtMost,
  None,  // a figure that explains others: no peer, no limit
};

// A case and its peer, each the name of a benchmark function; with Goal::None the
// subject alone.
struct Comparison {
  std::string id;  // "1", "3a": orders the summary
  std::string title;
  std::string subject;
  std::string peer = {};
  std::string peerTitle = {};
  Goal goal;
  double limit = 0;
  int items = 0;  // for DifferencePerItemAtMost: how many more items the subject has
  // When given, a second row of this id judges the pair by the processor time of the
  // whole process (both benchmarks measure it) instead of the wall time: on a loaded
  // machine a thread's wait for a processor swings the wall time, not the work.
  std::string processorId = {};
};

// Registers a pair; used at namespace scope by the file that defines both benchmarks.
struct Pair {
  explicit Pair(Comparison c);
};

// One line of the summary.
struct Row {
  std::string id;
  std::string title;
  std::string measured;  // the subject's figure
  std::string beside;    // the peer's figure or the limit
  std::string ratio;     // median, and the spread over the repetitions
  std::string goal;
  std::string met;  // "yes", "no", or "n/a" where nothing was measured against a goal
};

// A finding that is no timing pair (allocations, a whole process); joins the summary.
void AddRow(Row row);

// Gathers seconds per iteration of every repetition of every benchmark, as the
// console reporter prints them.
class Reporter : public benchmark::ConsoleReporter {
 public:
  explicit Reporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  // The pairs, in order, followed by the rows added through AddRow.
  std::vector<Row> Rows() const;

 private:
  struct Times {
    std::vector<double> seconds;     // by repetition
    std::vector<double> cpuSeconds;  // the same, processor time
    std::map<std::string, double> counters;
  };
  // The row of a pair, from the wall times or the processor times of both sides.
  static Row PairRow(const Comparison& c, const Times& subject, const Times& peer, bool processor);
  std::map<std::string, Times> times_;
  std::map<std::string, std::string> errors_;  // benchmarks that skipped with an error
};

// The summary as the terminal shows it.
void PrintRows(const std::vector<Row>& rows);

// What the document says about where the run took place.
struct RunFacts {
  std::string processor;
  unsigned processors = 0;
  std::string date;
  int repetitions = 1;
  bool interleaved = false;
};
RunFacts CollectFacts(int repetitions, bool interleaved);

// Writes the summary into the document at `path`, between its generated-block
// markers; the text outside them is kept. A document without them is started anew.
bool WriteDocument(const std::string& path, const std::vector<Row>& rows, const RunFacts& facts);

// "1.23 us" and the like.
std::string FormatSeconds(double seconds);
// The median of `v`, which must not be empty.
double Median(std::vector<double> v);

}  // namespace bench
