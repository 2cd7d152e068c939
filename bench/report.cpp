#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench {

namespace {

std::vector<Comparison>& Pairs() {
  static std::vector<Comparison> pairs;
  return pairs;
}

std::vector<Row>& ExtraRows() {
  static std::vector<Row> rows;
  return rows;
}

constexpr const char* kBegin = "<!-- qordd_bench: generated from here -->";
constexpr const char* kEnd = "<!-- qordd_bench: generated up to here -->";

std::string Printf(const char* format, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

std::string Multiple(double ratio) { return Printf(ratio < 10 ? "%.2fx" : "%.1fx", ratio); }

bool IdLess(const std::string& a, const std::string& b) {
  const int na = std::atoi(a.c_str()), nb = std::atoi(b.c_str());
  return na != nb ? na < nb : a < b;
}

}  // namespace

std::string FormatSeconds(double s);

namespace {

std::string GoalText(const Comparison& c) {
  return c.goal == Goal::DifferencePerItemAtMost
             ? "at most " + FormatSeconds(c.limit) + " per item"
             : (c.goal == Goal::TimeAtMost ? "time at most " : "throughput at least ") + Printf("%gx", c.limit);
}

}  // namespace

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Pair::Pair(Comparison c) { Pairs().push_back(std::move(c)); }

void AddRow(Row row) { ExtraRows().push_back(std::move(row)); }

std::string FormatSeconds(double s) {
  if (s >= 1) return Printf("%.2f s", s);
  if (s >= 1e-3) return Printf("%.2f ms", s * 1e3);
  if (s >= 1e-6) return Printf("%.2f us", s * 1e6);
  return Printf(s >= 1e-7 ? "%.0f ns" : "%.1f ns", s * 1e9);
}

void Reporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& r : runs) {
    if (r.run_type != Run::RT_Iteration) continue;
    if (r.error_occurred) {
      errors_[r.run_name.function_name] = r.error_message;
      continue;
    }
    if (r.iterations == 0) continue;
    Times& t = times_[r.run_name.function_name];
    t.seconds.push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
    t.cpuSeconds.push_back(r.cpu_accumulated_time / static_cast<double>(r.iterations));
    for (const auto& [name, counter] : r.counters) t.counters[name] = counter.value;
  }
}

Row Reporter::PairRow(const Comparison& c, const Times& subjectTimes, const Times& peerTimes, bool processor) {
  const std::vector<double>& subjectSeconds = processor ? subjectTimes.cpuSeconds : subjectTimes.seconds;
  const std::vector<double>& peerSeconds = processor ? peerTimes.cpuSeconds : peerTimes.seconds;
  const std::string goal = GoalText(c);
  // Repetitions pair up by their index: with interleaving, the ones closest in time.
  const std::size_t n = std::min(subjectSeconds.size(), peerSeconds.size());
  std::vector<double> ratios;
  for (std::size_t i = 0; i < n; ++i) {
    const double subject = subjectSeconds[i], peer = peerSeconds[i];
    ratios.push_back(c.goal == Goal::TimeAtMost          ? subject / peer
                     : c.goal == Goal::ThroughputAtLeast ? peer / subject
                                                         : (subject - peer) / c.items);
  }
  // Per item the figure is a time, elsewhere a multiple.
  const auto figure = [&c](double v) {
    return c.goal == Goal::DifferencePerItemAtMost ? FormatSeconds(v) : Multiple(v);
  };
  // A rate counter ("records", per second) is shown as the rate, else the time.
  const auto measured = [processor](const Times& t, const std::vector<double>& seconds) {
    if (auto rate = t.counters.find("records"); rate != t.counters.end() && !processor)
      return Printf("%.0f records a second", rate->second);
    return FormatSeconds(Median(seconds));
  };
  const double median = Median(ratios);
  Row row;
  row.id = processor ? c.processorId : c.id;
  row.title = c.title;
  if (auto bytes = subjectTimes.counters.find("bytes"); bytes != subjectTimes.counters.end())
    row.title += " (" + std::to_string(static_cast<long>(bytes->second)) + " bytes)";
  if (processor) row.title += ", processor time of the whole process";
  row.measured = measured(subjectTimes, subjectSeconds);
  row.beside = c.peerTitle + ": " + measured(peerTimes, peerSeconds);
  row.ratio = figure(median);
  if (n > 1) {
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    row.ratio += " (" + figure(*lo) + " to " + figure(*hi) + ")";
  }
  row.goal = goal;
  const bool met = c.goal == Goal::ThroughputAtLeast ? median >= c.limit : median <= c.limit;
  row.met = met ? "yes" : "no";
  return row;
}

std::vector<Row> Reporter::Rows() const {
  std::vector<Row> rows;
  for (const Comparison& c : Pairs()) {
    if (c.goal == Goal::None) {
      if (const auto s = times_.find(c.subject); s != times_.end()) {
        const auto rate = s->second.counters.find("records");
        rows.push_back(Row{c.id, c.title,
                           rate != s->second.counters.end() ? Printf("%.0f records a second", rate->second)
                                                            : FormatSeconds(Median(s->second.seconds)),
                           "-", "-", "-", "n/a"});
      }
      continue;
    }
    const std::string goal = GoalText(c);
    const auto s = times_.find(c.subject), p = times_.find(c.peer);
    if (s == times_.end() || p == times_.end()) {
      std::string why;
      for (const std::string& name : {c.subject, c.peer})
        if (auto e = errors_.find(name); e != errors_.end()) why += (why.empty() ? "" : "; ") + e->second;
      if (why.empty()) continue;  // filtered out of this run
      rows.push_back(Row{c.id, c.title, "-", c.peerTitle + ": -", "not measured: " + why, goal, "n/a"});
      continue;
    }
    rows.push_back(PairRow(c, s->second, p->second, false));
    if (!c.processorId.empty()) rows.push_back(PairRow(c, s->second, p->second, true));
  }
  rows.insert(rows.end(), ExtraRows().begin(), ExtraRows().end());
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return IdLess(a.id, b.id); });
  return rows;
}

void PrintRows(const std::vector<Row>& rows) {
  std::printf("\nEach case beside its limit or peer, from this run:\n");
  for (const Row& r : rows) {
    std::printf("\n%-4s %s\n", r.id.c_str(), r.title.c_str());
    std::printf("     %s beside %s: %s\n", r.measured.c_str(), r.beside.c_str(), r.ratio.c_str());
    std::printf("     goal: %s; met: %s\n", r.goal.c_str(), r.met == "no" ? "NO" : r.met.c_str());
  }
  std::fflush(stdout);
}

RunFacts CollectFacts(int repetitions, bool interleaved) {
  RunFacts f;
  f.repetitions = repetitions;
  f.interleaved = interleaved;
  f.processors = std::thread::hardware_concurrency();
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon != std::string::npos) f.processor = line.substr(line.find_first_not_of(" \t", colon + 1));
    break;
  }
  if (f.processor.empty()) f.processor = "unknown (no model name in /proc/cpuinfo)";
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  f.date = date;
  return f;
}

namespace {

std::string Generated(const std::vector<Row>& rows, const RunFacts& f) {
  std::ostringstream o;
  o << kBegin << "\n\n";
  o << "Run of " << f.date << " on " << f.processor << " (" << f.processors << " logical processors), " << f.repetitions
    << (f.repetitions == 1 ? " repetition" : " repetitions") << (f.interleaved ? ", interleaved at random" : "")
    << ". Times are medians over the repetitions; the ratio (for a cost per item, the "
    << "difference per item) is the median of the per-repetition figures, with their lowest and highest in "
    << "brackets.\n\n";
  o << "| case | subject | measured | beside | ratio | goal | met |\n";
  o << "|---|---|---|---|---|---|---|\n";
  for (const Row& r : rows)
    o << "| " << r.id << " | " << r.title << " | " << r.measured << " | " << r.beside << " | " << r.ratio << " | "
      << r.goal << " | " << (r.met == "no" ? "**no**" : r.met) << " |\n";
  o << "\n" << kEnd << "\n";
  return o.str();
}

}  // namespace

bool WriteDocument(const std::string& path, const std::vector<Row>& rows, const RunFacts& facts) {
  std::string old;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) old.append(buf, n);
    std::fclose(in);
  }
  const std::string block = Generated(rows, facts);
  std::string text;
  const auto begin = old.find(kBegin), end = old.find(kEnd);
  if (begin != std::string::npos && end != std::string::npos && end > begin) {
    auto after = end + std::string(kEnd).size();
    if (after < old.size() && old[after] == '\n') ++after;
    text = old.substr(0, begin) + block + old.substr(after);
  } else {
    text =
        "# Performance\n\nMeasured by `scripts/bench.sh`, which runs `qordd_bench` and rewrites the block below.\n\n" +
        block;
  }
  std::ofstream out(path, std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace bench
