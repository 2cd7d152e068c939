// `qordd decode` of record logs as whole processes, beside the common tools that read
// the same bytes: `--json` beside `jq .` of the JSON it prints, the text beside `xxd`
// of the log, and the tool's peak memory for a log and for one ten times as long,
// which a decoder that holds one record at a time keeps the same.
//
// The logs are the built-in scenario's records (`qordd run --log`), repeated in turn
// until the log holds as many as it should.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cases.h"
#include "decode/record_log.h"
#include "process.h"
#include "report.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;  // of each timed process: a JSON decode of the long log takes a second
constexpr std::uint64_t kShortLog = 1000;
constexpr std::uint64_t kLongLog = 10000;
constexpr double kMostMiB = 50;
const Output kQuiet{.quiet = true};  // the tools' complaints would only garble the run's own output

// Whether `tool` is a program on PATH.
bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (access((dirs.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The built-in scenario's delivered records, as `qordd run --log` logs them.
std::vector<cli::LogRecord> ScenarioRecords(const std::string& dir) {
  const std::string path = dir + "/scenario.log";
  if (!RunProcess({QORDD_TOOL, "run", "--log", path}, kQuiet).ok) return {};
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto log = cli::ReadLog(bytes, error);
  return log ? log->records : std::vector<cli::LogRecord>{};
}

// A log of `count` records, the given ones in turn; its path, or empty.
std::string WriteLog(const std::string& dir, const std::vector<cli::LogRecord>& records, std::uint64_t count) {
  const std::string path = dir + "/" + std::to_string(count) + ".log";
  cli::LogWriter writer;
  if (writer.Open(path)) return {};
  for (std::uint64_t i = 0; i < count; ++i)
    if (!writer.Append(records[i % records.size()].bytes)) return {};
  return writer.Close() ? path : std::string{};
}

std::string Ratio(double subject, double peer) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2fx", subject / peer);
  return b;
}

std::string MiB(double m) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MiB", m);
  return b;
}

std::string AtMost(double limit) {
  char b[32];
  std::snprintf(b, sizeof b, "at most %.2gx", limit);
  return b;
}

// A row of the tool beside a peer process, timed in turn so that the machine's load
// falls on both alike.
void Beside(const char* id, const std::string& title, const std::vector<std::string>& tool,
            const std::vector<std::string>& peer, const std::string& peerName, double limit) {
  if (!OnPath(peer[0])) {
    AddRow({id, title, "-", "-", "not measured: " + peer[0] + " is not on this machine", AtMost(limit), "no"});
    return;
  }
  std::vector<double> mine, theirs;
  for (int i = 0; i < kRuns; ++i) {
    const Exit a = RunProcess(tool, kQuiet), b = RunProcess(peer, kQuiet);
    if (!a.ok || !b.ok) {
      AddRow({id, title, "-", "-", "not measured: " + std::string(a.ok ? peer[0] : "qordd") + " failed", AtMost(limit),
              "no"});
      return;
    }
    mine.push_back(a.seconds);
    theirs.push_back(b.seconds);
  }
  const double m = Median(mine), t = Median(theirs);
  AddRow({id, title, FormatSeconds(m), peerName + ": " + FormatSeconds(t), Ratio(m, t), AtMost(limit),
          m / t <= limit ? "yes" : "no"});
}

void PeakRow(const char* id, const std::string& log, std::uint64_t records, const char* how = "--json") {
  const std::string title = std::string("peak memory of qordd decode ") + how + " of a " + std::to_string(records) +
                            "-record log";
  const std::string goal = "under " + MiB(kMostMiB);
  const Exit e = RunProcess({QORDD_TOOL, "decode", how, log}, kQuiet);
  if (!e.ok) {
    AddRow({id, title, "-", "-", "not measured: qordd decode failed", goal, "no"});
    return;
  }
  AddRow({id, title, MiB(e.peakMiB), "-", "-", goal, e.peakMiB < kMostMiB ? "yes" : "no"});
}

}  // namespace

void MeasureDecodeProcess() {
  char dirTemplate[] = "/tmp/qordd_bench_decode_XXXXXX";
  const char* made = mkdtemp(dirTemplate);
  const std::string dir = made ? made : "";
  const std::vector<cli::LogRecord> records = made ? ScenarioRecords(dir) : std::vector<cli::LogRecord>{};
  const std::string shortLog = records.empty() ? "" : WriteLog(dir, records, kShortLog);
  const std::string longLog = records.empty() ? "" : WriteLog(dir, records, kLongLog);
  const std::string json = dir + "/" + std::to_string(kShortLog) + ".json";
  if (shortLog.empty() || longLog.empty() ||
      !RunProcess({QORDD_TOOL, "decode", "--json", shortLog}, {.to = json, .quiet = true}).ok) {
    AddRow({"9", "qordd decode of record logs, as whole processes", "-", "-",
            "not measured: the logs could not be made", "-", "no"});
  } else {
    const std::string n = std::to_string(kShortLog);
    Beside("9", "qordd decode --json of a " + n + "-record log, beside jq . of the same JSON",
           {QORDD_TOOL, "decode", "--json", shortLog}, {"jq", ".", json}, "jq .", 0.5);
    Beside("9b", "qordd decode (text) of a " + n + "-record log, beside xxd of the log",
           {QORDD_TOOL, "decode", shortLog}, {"xxd", shortLog}, "xxd", 1.5);
    PeakRow("9c", shortLog, kShortLog);
    PeakRow("9d", longLog, kLongLog);
    PeakRow("9e", longLog, kLongLog, "--summary");
  }
  for (const std::string& f : {json, shortLog, longLog, dir + "/scenario.log"})
    if (!f.empty()) std::remove(f.c_str());
  if (made) rmdir(made);
}

}  // namespace bench
