// `qordd decode --follow` through the binary, with the log written meanwhile: after
// each write the test waits until the follower has shown what `decode` shows of the
// log's whole records, and nothing else. The waits end on what the follower prints;
// their deadline only keeps a broken follower from hanging the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/case_name.h"
#include "log_tool.h"

extern char** environ;

namespace {

using namespace logtool;
using Clock = std::chrono::steady_clock;

constexpr auto kGuard = std::chrono::seconds(10);

// The follower as a process of its own, its standard output and error read through pipes.
class Following {
 public:
  // `pipeBytes`, when given, makes the pipe of its standard output that small.
  Following(const std::vector<std::string>& args, bool poll, int pipeBytes = 0, const char* follow = "--follow") {
    int toOut[2], toErr[2];
    EXPECT_EQ(pipe2(toOut, O_CLOEXEC), 0);
    if (pipeBytes > 0) {
      EXPECT_EQ(fcntl(toOut[0], F_SETPIPE_SZ, pipeBytes), pipeBytes);
    }
    EXPECT_EQ(pipe2(toErr, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, toOut[1], 1);
    posix_spawn_file_actions_adddup2(&actions, toErr[1], 2);
    std::vector<std::string> words = {QORDD_BINARY, "decode", follow};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QORDD_FOLLOW_POLL=1"};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    if (poll) envp.push_back(env[0].data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, QORDD_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toOut[1]);
    close(toErr[1]);
    fds_[0] = toOut[0];
    fds_[1] = toErr[0];
  }
  ~Following() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }

  // Reads until standard output holds at least `bytes`, or standard error holds `text`
  // (when given); false when the guard's deadline passed first.
  bool UntilOut(std::size_t bytes) {
    return Until([&] { return out.size() >= bytes; });
  }
  bool UntilLines(std::size_t lines) {
    return Until([&] { return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= lines; });
  }
  bool UntilErr(const std::string& text) {
    return Until([&] { return err.find(text) != std::string::npos; });
  }

  // Sends `signal` and reads both pipes to their end; the exit status, or -1 when it
  // did not exit of itself (it is killed once the guard's deadline passes).
  int Stop(int signal) {
    kill(pid_, signal);
    return Ended();
  }
  // Reads both pipes to their end, then reaps the follower; -1 as Stop.
  int Ended() {
    Until([] { return false; });
    if (fds_[0] >= 0 || fds_[1] >= 0) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Stops the follower where it is (SIGSTOP) and waits until it is stopped; goes on.
  void Pause() {
    kill(pid_, SIGSTOP);
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
    EXPECT_TRUE(WIFSTOPPED(status));
  }
  void Resume() { kill(pid_, SIGCONT); }

  // Waits, reading nothing, until the follower wrote to its standard output: with a
  // pipe of one page, its next write waits for a reader that does not read. False past
  // the guard's deadline.
  bool UntilWritten() {
    pollfd p = {fds_[0], POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kGuard).count())) == 1;
  }

  std::string out, err;

 private:
  template <typename Done>
  bool Until(Done done) {
    const auto deadline = Clock::now() + kGuard;
    while (!done()) {
      pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || (fds_[0] < 0 && fds_[1] < 0)) return false;
      if (::poll(p, 2, static_cast<int>(left)) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char b[65536];
        const ssize_t n = read(fds_[i], b, sizeof b);
        if (n > 0) {
          (i == 0 ? out : err).append(b, static_cast<std::size_t>(n));
        } else {
          close(fds_[i]);
          fds_[i] = -1;
        }
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int fds_[2] = {-1, -1};
};

// How the log changes in one step.
enum class Change {
  Append,   // bytes written at its end, in one write
  Empty,    // cut to nothing, then the bytes written, as a new run opens it
  Replace,  // another file with the bytes renamed over it
  CutBack,  // its last `cut` bytes cut off, as the log's writer does after a failed append
};

struct Step {
  Change change;
  std::string bytes;
  std::size_t shown;       // records shown in all once the follower has caught up
  bool paused = false;     // the follower is stopped (SIGSTOP) while the log changes
  std::size_t cut = 0;     // CutBack: how many bytes
  std::string waits = {};  // what the follower tells of the change, waited for
};

struct FollowCase {
  const char* what;
  std::vector<std::string> flags = {};
  bool created = true;  // the log exists (empty) before the follower starts
  bool poll = false;
  std::string before = {};  // what the log holds before the follower starts
  std::vector<Step> steps;
  std::string told = {};  // standard error, after "qordd: LOG: " on each line
  int signal = SIGTERM;
  std::optional<int> last = {};  // -n: of the records there before, the last ones shown
  std::size_t hidden = 0;        // records there before that -n leaves out
  const char* follow = "--follow";
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.what; }

const std::string kAlert = AlertRecord();
const std::string kOne = LogHeader() + Framed(kAlert), kTwo = Framed(ErrorRecord()),
                  kThree = Framed(EmptyAlertRecord());

const FollowCase kCases[] = {
    {.what = "records appended in pieces, each write ending inside the next one",
     .steps = {{Change::Append, kOne + kTwo.substr(0, 20), 1},
               {Change::Append, kTwo.substr(20) + kThree.substr(0, 2), 2},
               {Change::Append, kThree.substr(2), 3}}},
    {.what = "the same when the log is looked at without inotify",
     .poll = true,
     .steps = {{Change::Append, kOne + kTwo.substr(0, 20), 1},
               {Change::Append, kTwo.substr(20) + kThree.substr(0, 2), 2},
               {Change::Append, kThree.substr(2), 3}},
     .signal = SIGINT},
    {.what = "one line an entry with --brief",
     .flags = {"--brief"},
     .steps = {{Change::Append, kOne + kTwo, 2}, {Change::Append, kThree, 3}}},
    {.what = "only what a filter keeps",
     .flags = {"--key", "0x0118"},
     .steps = {{Change::Append, kOne + kTwo, 2}, {Change::Append, kThree, 3}}},
    {.what = "a log that does not exist yet",
     .created = false,
     .steps = {{Change::Append, kOne, 1}},
     .told = "does not exist yet: waiting for it\n",
     .signal = SIGINT},
    {.what = "a log emptied by a new run is followed again from its header",
     .steps = {{Change::Append, kOne + kTwo, 2}, {Change::Empty, LogHeader() + kThree, 3}},
     .told = "emptied: following it again from its header\n"},
    {.what = "a log replaced by a new file is followed from the new one's header",
     .steps = {{Change::Append, kOne, 1}, {Change::Replace, LogHeader() + kTwo + kThree, 3}},
     .told = "replaced: following the new file from its header\n"},
    {.what = "a length no record can have waits for the log to start over",
     .steps = {{Change::Append, kOne + Word32(70000) + "xyz", 1}, {Change::Empty, LogHeader() + kTwo, 2}},
     .told = "record 2 at offset " + std::to_string(kOne.size()) +
             ": claims 70000 bytes, more than a record can be; waiting for the log to start over\n"
             "emptied: following it again from its header\n"},
    {.what = "a new run that regrows the log past its old size while the follower is stopped",
     .steps = {{Change::Append, kOne + kTwo, 2},
               {.change = Change::Empty,
                .bytes = LogHeader() + kThree + kTwo + Framed(kAlert) + kThree,
                .shown = 6,
                .paused = true}},
     .told = "replaced in place (record 2 is not what it was): following the new log from its header\n"},
    {.what = "a log cut back after a failed append shows nothing again",
     .before = kOne + kTwo + kThree + kTwo + kThree + Framed(kAlert).substr(0, 30),
     .steps = {{Change::Append, "", 5},
               {.change = Change::CutBack, .bytes = "", .shown = 5, .cut = 30, .waits = "cut back"},
               {Change::Append, kTwo, 6}},
     .told = "cut back to the end of record 5: what followed was not written whole\n"},
    {.what = "-n 1 shows the last record there, then each appended",
     .before = kOne + kTwo + kThree,
     .steps = {{Change::Append, kTwo, 2}},
     .last = 1,
     .hidden = 2},
    {.what = "-n 0 shows only the records appended",
     .before = kOne + kTwo,
     .steps = {{Change::Append, kThree, 1}, {Change::Append, kTwo, 2}},
     .last = 0,
     .hidden = 2},
    {.what = "-n counts the records a filter keeps",
     .flags = {"--record", "1-2"},
     .before = kOne + kTwo + kThree,
     .steps = {{Change::Append, kTwo, 1}},
     .last = 1,
     .hidden = 1},
    {.what = "-n is more than there is", .before = kOne + kTwo, .steps = {{Change::Append, kThree, 3}}, .last = 5},
    {.what = "-f for --follow", .steps = {{Change::Append, kOne, 1}}, .follow = "-f"},
};

// What `decode` shows of a log's records, one block each (the blank line between
// records ends a block).
std::vector<std::string> Blocks(const std::string& log, const std::vector<std::string>& flags) {
  std::string words;
  for (const std::string& f : flags) words += f + " ";
  const Ran r = Qordd("decode " + words + Write("epoch.log", log).string());
  // A record's heading: "record N (log offset X): ...".
  const auto heading = [&](std::size_t from) {
    std::size_t at = r.out.find("\nrecord ", from);
    while (at != std::string::npos && !std::isdigit(static_cast<unsigned char>(r.out[at + 8])))
      at = r.out.find("\nrecord ", at + 1);
    return at;
  };
  std::vector<std::string> blocks;
  for (std::size_t at = heading(0); at != std::string::npos;) {
    const std::size_t next = heading(at + 1);
    const std::size_t cut = r.out.find("\n!! log cut short", at + 1);
    blocks.push_back(r.out.substr(at, std::min(next, cut) - at));
    at = next;
  }
  return blocks;
}

void Apply(const fs::path& log, const Step& s) {
  if (s.change == Change::Replace) {
    const fs::path next = log.string() + ".next";
    std::ofstream(next, std::ios::binary) << s.bytes;
    fs::rename(next, log);
    return;
  }
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | (s.change == Change::Empty ? O_TRUNC : 0), 0644);
  ASSERT_GE(fd, 0);
  if (s.change == Change::CutBack) {
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    ASSERT_EQ(ftruncate(fd, st.st_size - static_cast<off_t>(s.cut)), 0);
  }
  ASSERT_EQ(write(fd, s.bytes.data(), s.bytes.size()), static_cast<ssize_t>(s.bytes.size()));
  close(fd);
}

class Follow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(Follow, ShowsEachWholeRecordAsItIsAppended) {
  const FollowCase& c = GetParam();
  const fs::path log = Scratch() / "run.log";
  fs::remove(log);
  if (c.created) Apply(log, {Change::Append, c.before, 0});

  // What decode shows of the records, epoch after epoch of the log, each epoch under
  // its heading; a heading and the first record after it are shown together.
  const std::string heading = "record log: version 1, followed as records are appended\n";
  std::vector<std::string> expected;
  std::string epoch = c.before;
  const auto endEpoch = [&] {
    std::vector<std::string> blocks = Blocks(epoch, c.flags);
    blocks.front() = (expected.empty() ? "" : "\n") + heading + blocks.front();
    for (std::string& b : blocks) expected.push_back(std::move(b));
    epoch.clear();
  };
  for (const Step& s : c.steps) {
    if (s.change == Change::CutBack) epoch.resize(epoch.size() - s.cut);
    if (s.change == Change::Empty || s.change == Change::Replace) endEpoch();
    epoch += s.bytes;
  }
  endEpoch();
  // Those -n leaves out of the records there before, the heading kept.
  expected.front().erase(0, heading.size());
  expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(c.hidden));
  expected.front().insert(0, heading);

  std::vector<std::string> args = c.flags;
  if (c.last) args.insert(args.end(), {"-n", std::to_string(*c.last)});
  args.push_back(log.string());
  Following f(args, c.poll, 0, c.follow);
  if (!c.created) {
    ASSERT_TRUE(f.UntilErr("waiting for it")) << f.err;
  }
  if (c.last) {
    // The heading is shown once the log is open, and what it held then is what was there.
    ASSERT_TRUE(f.UntilOut(heading.size())) << f.err;
  }
  for (const Step& s : c.steps) {
    if (s.paused) f.Pause();
    Apply(log, s);
    if (s.paused) f.Resume();
    if (!s.waits.empty()) {
      ASSERT_TRUE(f.UntilErr(s.waits)) << f.out << f.err;
    }
    std::string shown;
    for (std::size_t i = 0; i < s.shown; ++i) shown += expected.at(i);
    ASSERT_TRUE(f.UntilOut(shown.size())) << f.out << f.err;
    ASSERT_EQ(f.out, shown) << f.err;
  }
  const std::string told = c.told.empty() ? "" : "qordd: " + log.string() + ": ";
  std::string err;
  for (std::size_t at = 0; at < c.told.size();) {
    const std::size_t end = c.told.find('\n', at) + 1;
    err += told + c.told.substr(at, end - at);
    at = end;
  }
  const std::string before = f.out;
  EXPECT_EQ(f.Stop(c.signal), 0);
  EXPECT_EQ(f.out, before);
  EXPECT_EQ(f.err, err);
}

INSTANTIATE_TEST_SUITE_P(Logs, Follow, ::testing::ValuesIn(kCases), casename::ByWhat());

TEST(FollowJson, PrintsOneObjectALineWithTheRecordsOfDecode) {
  const fs::path log = Write("run.log", kOne + kTwo);
  const Ran decoded = Qordd("decode --json " + log.string());
  const auto records = nlohmann::json::parse(decoded.out).at("records");
  Following f({"--json", log.string()}, false);
  ASSERT_TRUE(f.UntilOut(0) && f.UntilLines(2)) << f.out << f.err;
  EXPECT_EQ(f.Stop(SIGTERM), 0);
  std::istringstream lines(f.out);
  std::string line;
  std::size_t i = 0;
  for (; std::getline(lines, line); ++i) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j.at("schema_version"), 1);
    EXPECT_EQ(j.at("index"), i + 1);
    EXPECT_EQ(j.at("log_offset"), records.at(i).at("log_offset"));
    EXPECT_EQ(j.at("entries"), records.at(i).at("entries"));
  }
  EXPECT_EQ(i, 2u);
}

TEST(FollowFifo, IsRefusedAtOnceWithoutWaitingForAWriter) {
  const fs::path fifo = Scratch() / "run.log";
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Following f({fifo.string()}, false);
  EXPECT_EQ(f.Ended(), 2);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(f.err,
            "qordd: " + fifo.string() + ": a FIFO cannot be followed: --follow reads a record log file as it grows\n");
}

// A signal ends the follower while it catches up on a long log, reading or blocked in
// a write to a reader that does not read: it ends done, long before the log's end.
struct StopCase {
  const char* what;
  std::size_t records;     // whole records of AlertRecord() after the header
  std::uint64_t size = 0;  // then the log made this long, sparse: its zeros are records of no bytes
  bool reads = true;       // the test reads the follower's output until the signal
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.what; }

class FollowStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(FollowStop, EndsOnSignalWhileCatchingUp) {
  const StopCase& c = GetParam();
  const fs::path log = Scratch() / "long.log";
  {
    std::ofstream out(log, std::ios::binary);
    out << LogHeader();
    for (std::size_t i = 0; i < c.records; ++i) out << Framed(kAlert);
  }
  const std::uint64_t written = fs::file_size(log);
  if (c.size > written) fs::resize_file(log, c.size);
  const std::uint64_t records = c.records + (c.size > written ? (c.size - written) / 4 : 0);

  Following f({log.string()}, false, c.reads ? 0 : static_cast<int>(sysconf(_SC_PAGESIZE)));
  if (c.reads) {
    ASSERT_TRUE(f.UntilLines(1)) << f.err;
  } else {
    ASSERT_TRUE(f.UntilWritten()) << f.err;
  }
  EXPECT_EQ(f.Stop(SIGTERM), 0) << f.err;
  EXPECT_EQ(f.err, "");
  std::uint64_t shown = 0;
  for (std::size_t at = f.out.find("(log offset "); at != std::string::npos; at = f.out.find("(log offset ", at + 1))
    ++shown;
  EXPECT_LT(shown, records);
}

INSTANTIATE_TEST_SUITE_P(Logs, FollowStop,
                         ::testing::Values(StopCase{"a sparse log of 400 MB", 1, 400u << 20},
                                           StopCase{"a reader that does not read", 2000, 0, false}),
                         casename::ByWhat());

struct Unusable {
  const char* what;
  std::string bytes;
  std::string told;
  bool piped = false;
  bool noFolder = false;  // the log's path is in a folder that does not exist (NOFOLDER)
};
void PrintTo(const Unusable& c, std::ostream* os) { *os << c.what; }

class FollowUnusable : public ::testing::TestWithParam<Unusable> {};

TEST_P(FollowUnusable, IsToldAndEndsWithNothingShown) {
  const Unusable& c = GetParam();
  const fs::path file = c.noFolder ? Scratch() / "no-such-folder" / "run.log" : Write("input", c.bytes);
  const std::string name = c.piped ? "-" : file.string();
  const Ran r = Qordd("decode --follow " + name, c.piped ? file.string() : "");
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.out, "");
  std::string told = c.told;
  if (c.noFolder) told.replace(told.find("NOFOLDER"), 8, file.parent_path().string());
  EXPECT_EQ(r.err, "qordd: " + (c.piped ? "standard input" : name) + ": " + told + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FollowUnusable,
    ::testing::Values(Unusable{"a record file", ErrorRecord(), "not a record log: it does not begin with QORDDLOG"},
                      Unusable{"a probe file", R"({"text": "t"})",
                               "is JSON (a probe or scenario file), not a record or a record log: 'qordd format' or "
                               "'qordd run' takes it"},
                      Unusable{"a log of another version", std::string("QORDDLOG") + Word32(2),
                               "a record log of version 2; this tool reads version 1"},
                      Unusable{"a log in a folder that does not exist", "",
                               "its folder NOFOLDER does not exist: no log can be made there to follow", false, true},
                      Unusable{"standard input", kOne,
                               "a pipe cannot be followed: --follow reads a record log file as it grows", true}),
    casename::ByWhat());

}  // namespace
