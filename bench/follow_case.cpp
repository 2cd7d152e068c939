// `qordd decode --follow` as a whole process: how long from a record's append to the
// log (one write, as `run --log` makes it) until the follower's line for it has come
// out of its standard output, woken through inotify, and through the poll fallback.
//
// The records are the built-in scenario's (`qordd run --log`), appended in turn, each
// 20 to 29 ms after the last was shown; the follower prints JSON Lines, so that the end of each record's output is the
// end of a line, and the time includes decoding and rendering the record.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"
#include "decode/record_log.h"
#include "process.h"
#include "report.h"

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAppends = 50;
constexpr double kMostSeconds = 0.1;
constexpr int kGuardMs = 5000;  // a follower that shows nothing for this long is broken

std::vector<cli::LogRecord> ScenarioRecords(const std::string& dir) {
  const std::string path = dir + "/scenario.log";
  if (!RunProcess({QORDD_TOOL, "run", "--log", path}, {.quiet = true}).ok) return {};
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  std::string error;
  const auto log = cli::ReadLog(bytes, error);
  return log ? log->records : std::vector<cli::LogRecord>{};
}

// The follower, its standard output a pipe this process reads line by line.
class Follower {
 public:
  Follower(const std::string& log, bool poll) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {QORDD_TOOL, "decode", "--follow", "--jsonl", log};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string pollSetting = "QORDD_FOLLOW_POLL=1";
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    if (poll) envp.push_back(pollSetting.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, QORDD_TOOL, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
  }
  ~Follower() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // Reads until one more line has ended; false when none did within the guard.
  bool NextLine() {
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        pending_.erase(0, end + 1);
        return true;
      }
      pollfd p{fd_, POLLIN, 0};
      if (pid_ <= 0 || ::poll(&p, 1, kGuardMs) <= 0) return false;
      char b[1 << 16];
      const ssize_t n = read(fd_, b, sizeof b);
      if (n <= 0) return false;
      pending_.append(b, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
};

// The seconds from each append to its line, or none when the follower failed.
std::vector<double> Latencies(const std::string& dir, const std::vector<cli::LogRecord>& records, bool poll) {
  const std::string path = dir + (poll ? "/poll.log" : "/inotify.log");
  cli::LogWriter writer;
  if (writer.Open(path)) return {};
  Follower follower(path, poll);
  // A first record, untimed, so that the follower has started and read the header.
  if (!writer.Append(records[0].bytes) || !follower.NextLine()) return {};
  std::vector<double> seconds;
  for (int i = 0; i < kAppends; ++i) {
    // A pause first, so that the follower has gone back to waiting, as between a run's
    // records, and not still reading when the record comes; varied, so that the
    // appends fall at every phase of the poll fallback's 10 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + 1000 * (i % 10)));
    const auto& record = records[static_cast<std::size_t>(i) % records.size()].bytes;
    const auto start = Clock::now();
    if (!writer.Append(record) || !follower.NextLine()) return {};
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  writer.Close();
  std::remove(path.c_str());
  return seconds;
}

void LatencyRow(const char* id, const std::string& how, const std::string& dir,
                const std::vector<cli::LogRecord>& records, bool poll) {
  const std::string title = "qordd decode --follow, from a record's append to its line, " + how;
  const std::string goal = "slowest at most " + FormatSeconds(kMostSeconds);
  const std::vector<double> s = records.empty() ? std::vector<double>{} : Latencies(dir, records, poll);
  if (s.empty()) {
    AddRow({id, title, "-", "-", "not measured: the follower showed no line", goal, "no"});
    return;
  }
  const double slowest = *std::max_element(s.begin(), s.end());
  AddRow({id, title, FormatSeconds(Median(s)) + " (median of " + std::to_string(s.size()) + ")",
          "slowest: " + FormatSeconds(slowest), "-", goal, slowest <= kMostSeconds ? "yes" : "no"});
}

}  // namespace

void MeasureFollowLatency() {
  char dirTemplate[] = "/tmp/qordd_bench_follow_XXXXXX";
  const char* made = mkdtemp(dirTemplate);
  const std::string dir = made ? made : "";
  const std::vector<cli::LogRecord> records = made ? ScenarioRecords(dir) : std::vector<cli::LogRecord>{};
  LatencyRow("10", "woken through inotify", dir, records, false);
  LatencyRow("10b", "looking every 10 ms (QORDD_FOLLOW_POLL=1)", dir, records, true);
  if (made) rmdir(made);
}

}  // namespace bench
