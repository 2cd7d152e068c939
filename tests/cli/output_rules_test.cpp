// The files the qordd binary writes, by every command that writes one: a file it
// replaces keeps its mode, a link is written through, a read-only file is refused, a
// limit on file size and a signal leave no temporary, two paths that name one file are
// refused before anything is written, and a reader that goes away ends each command as
// its exit status says.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "record_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// Every command that writes a file, with `{}` where the path goes, and where it reads.
struct Writer {
  const char* what;
  std::string args;  // with {} for the path written
};

std::string With(std::string args, const std::string& path) { return args.replace(args.find("{}"), 2, path); }

std::vector<Writer> Writers() {
  const std::string probe = Example("probe-alert.json");
  const std::string record = std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin";
  const std::string scenario = Example("scenario-two-drivers.json");
  return {
      {"format --output", "format " + probe + " --output {}"},
      {"format --emit-raw", "format " + probe + " --emit-raw {}"},
      {"view --output", "view " + record + " --output {}"},
      {"run --view", "run " + scenario + " --view {}"},
      {"run --log", "run " + scenario + " --log {}"},
  };
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// --- a file replaced keeps what it was: its mode, a link stays a link

TEST(OutputRules, AFileReplacedKeepsItsModeAndALinkIsWrittenThrough) {
  for (const Writer& w : Writers()) {
    const fs::path folder = Scratch() / "out";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path own = folder / "own", target = folder / "target", link = folder / "link";
    for (const fs::path& p : {own, target}) {
      std::ofstream(p) << "earlier";
      fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::create_symlink("target", link);
    // Root may give a file away: the file replaced keeps its owner then too.
    const bool giving = ::geteuid() == 0;
    if (giving) {
      ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    }

    const Ran mode = Qordd(With(w.args, own.string()), StdoutTo(">/dev/null"));
    EXPECT_EQ(mode.exit, 0) << w.what << mode.err;
    EXPECT_EQ(ModeOf(own), 0600u) << w.what;
    struct stat st {};
    ::stat(own.c_str(), &st);
    if (giving) {
      EXPECT_EQ(st.st_uid, 65534u) << w.what;
      EXPECT_EQ(st.st_gid, 65534u) << w.what;
    }
    EXPECT_NE(Slurp(own), "earlier") << w.what;

    const Ran through = Qordd(With(w.args, link.string()), StdoutTo(">/dev/null"));
    EXPECT_EQ(through.exit, 0) << w.what << through.err;
    EXPECT_TRUE(fs::is_symlink(link)) << w.what << ": the link stays a link";
    // Written as the file was (a run's records vary a little from run to run).
    EXPECT_NE(Slurp(target), "earlier") << w.what << ": its target is written";
    EXPECT_EQ(Slurp(target).substr(0, 8), Slurp(own).substr(0, 8)) << w.what;
    EXPECT_EQ(ModeOf(target), 0600u) << w.what;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"link", "own", "target"})) << w.what;
  }
}

TEST(OutputRules, AReadOnlyFileIsRefusedAndLeftAsItWas) {
  for (const Writer& w : Writers()) {
    const fs::path folder = Scratch() / "out";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "read-only";
    std::ofstream(file) << "earlier";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Ran r = Qordd(With(w.args, file.string()), StdoutTo(">/dev/null"));
    EXPECT_EQ(r.exit, 1) << w.what;
    EXPECT_EQ(r.err, "qordd: " + file.string() + ": cannot be written: it is read-only (mode 0444)\n") << w.what;
    EXPECT_EQ(Slurp(file), "earlier") << w.what;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"read-only"}) << w.what;
  }
}

// --- a limit on file size: the write fails, is told, and leaves no temporary

TEST(OutputRules, AFileSizeLimitIsAFailedWriteThatLeavesNothing) {
  for (const Writer& w : Writers()) {
    if (std::string(w.what) == "run --log") continue;  // a log keeps its whole records (unwritable_output_test)
    const fs::path folder = Scratch() / "out";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "page";
    const Ran r = Qordd(With(w.args, file.string()), FilesUpTo(1024));
    EXPECT_EQ(r.exit, 1) << w.what << r.err;
    EXPECT_EQ(r.signal, 0) << w.what;
    EXPECT_NE(r.err.find("qordd: " + file.string() + ": cannot be written: File too large\n"), std::string::npos)
        << w.what << r.err;
    EXPECT_TRUE(fs::is_empty(folder)) << w.what << ": no temporary is left";
  }
}

// --- a signal while a file is written removes its temporary

TEST(OutputRules, SigtermWhileAPageIsWrittenRemovesItsTemporary) {
  const fs::path folder = Scratch() / "out";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path scenario = Write("long.json", R"({"clock": "1993-03-05T09:07:02.04", "drivers": [{"name": "ONE",
    "repeat": 1000000, "retry": {"tries": 1000000, "pause_ms": 0}, "probes": [{"text": "t", "product": {"text": "P"}}]}]})");
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  Started run = Start("run --quiet " + scenario.string() + " --view " + (folder / "page.html").string(), Streams{});
  ASSERT_GT(run.pid, 0);
  // Waits for the temporary to be made, or for the run to end without one.
  bool made = false;
  pollfd fds[2] = {{watch, POLLIN, 0}, {run.err, POLLIN, 0}};
  while (!made && ::poll(fds, 2, -1) > 0 && fds[1].revents == 0) {
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len && std::string(e->name).starts_with(".page.html.")) made = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  ::close(watch);
  EXPECT_TRUE(made) << "the run ended without a temporary beside its page";
  ::kill(run.pid, SIGTERM);
  const Ran r = Finish(run);
  EXPECT_EQ(r.signal, SIGTERM) << r.err;
  EXPECT_TRUE(fs::is_empty(folder)) << "the temporary is removed, and no page is there";
}

// --- two paths of one command that name one file

TEST(OutputRules, TwoPathsThatNameOneFileAreRefusedBeforeAnythingIsWritten) {
  const fs::path folder = Scratch() / "same";
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  const std::string f = folder.string() + "/";
  fs::copy_file(Example("scenario-two-drivers.json"), folder / "s.json");
  fs::copy_file(Example("probe-alert.json"), folder / "p.json");
  ASSERT_EQ(Qordd("run " + f + "s.json --log " + f + "l.log").exit, 0);
  fs::create_hard_link(folder / "l.log", folder / "hard.log");
  fs::create_symlink("l.log", folder / "link.log");
  struct Case {
    std::string args, role, other;
  } cases[] = {
      {"run " + f + "s.json --log " + f + "s.json", "--log", "the scenario"},
      {"run " + f + "s.json --view " + f + "sub/../s.json", "--view", "the scenario"},
      {"run --log " + f + "new --view " + f + "new", "--view", "--log"},  // neither there yet
      {"run --log " + f + "new --view " + f + "sub/../new", "--view", "--log"},
      {"run --log " + f + "l.log --view " + f + "link.log", "--view", "--log"},
      {"run --log - --view /dev/stdout", "--view", "--log"},
      {"run --log /proc/self/fd/1 --view /dev/fd/1", "--view", "--log"},
      {"view " + f + "l.log --output " + f + "l.log", "--output", "FILE"},
      {"view " + f + "s.json " + f + "l.log --output " + f + "hard.log", "--output", "FILE"},
      {"format " + f + "p.json --output " + f + "p.json", "--output", "the probe file"},
      {"format " + f + "p.json --emit-raw " + f + "p.json", "--emit-raw", "the probe file"},
  };
  const auto before = Entries(folder);
  const std::string scenario = Slurp(folder / "s.json"), log = Slurp(folder / "l.log"),
                    probe = Slurp(folder / "p.json");
  for (const Case& c : cases) {
    const Ran r = Qordd(c.args, StdoutTo(">/dev/null"));
    EXPECT_EQ(r.exit, 2) << c.args;
    EXPECT_TRUE(r.err.starts_with("qordd: " + c.role + ": ")) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(" names the same file as " + c.other + " ("), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
    EXPECT_EQ(Entries(folder), before) << c.args;
    EXPECT_EQ(Slurp(folder / "s.json"), scenario) << c.args;
    EXPECT_EQ(Slurp(folder / "l.log"), log) << c.args;
    EXPECT_EQ(Slurp(folder / "p.json"), probe) << c.args;
  }
}

// /dev/stdout is standard output: the record's bytes there alone, the text on standard error.
TEST(OutputRules, AnOutputOnDevStdoutIsStandardOutput) {
  const fs::path record = Scratch() / "record.bin";
  ASSERT_EQ(Qordd("format " + Example("probe-alert.json") + " --output " + record.string()).exit, 0);
  for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
    const Ran r = Qordd("format " + Example("probe-alert.json") + " --output " + name);
    EXPECT_EQ(r.exit, 0) << name << r.err;
    EXPECT_EQ(r.out, Slurp(record)) << name;
    EXPECT_NE(r.err.find("READ: status 0x0100, 9657 bytes delivered"), std::string::npos) << name;
  }
}

// --- a reader that goes away

TEST(OutputRules, AReaderThatGoesAwayEndsAFilterQuietlyAndARunWithItsSummary) {
  const std::string record = std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin";
  for (const std::string& args : {"decode " + record, "format " + Example("probe-alert.json"), "view " + record}) {
    const Ran r = Qordd(args, ReaderGone());
    EXPECT_EQ(r.signal, SIGPIPE) << args << r.err;
    EXPECT_EQ(r.err, "") << args;
  }
  const Ran run = Qordd("run " + Example("scenario-two-drivers.json") + " --log -", ReaderGone());
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_NE(run.err.find("delivered: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(", logged 0 of "), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("qordd: standard output: logging stopped at record 1: Broken pipe\n")) << run.err;
}

}  // namespace
