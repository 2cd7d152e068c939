#pragma once
// The qordd binary as the tests run it: a scratch directory of each test's own, files
// written there, and the binary run through the shell with its standard output and
// error caught in files.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace binrun {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The directories this process made, removed when it exits: named by the process,
// they would otherwise pile up run after run.
inline std::vector<fs::path>& Made() {
  struct Dirs {
    std::vector<fs::path> made;
    ~Dirs() {
      for (const fs::path& d : made) {
        std::error_code ignored;
        fs::remove_all(d, ignored);
      }
    }
  };
  static Dirs dirs;
  return dirs.made;
}

// A directory of this test's own, and of this process's: test runs of other checkouts
// and presets on the machine share the temporary folder, and a file another run writes
// meanwhile would be no test of this one.
inline fs::path Scratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const fs::path dir = fs::path(::testing::TempDir()) / ("qordd_" + std::to_string(::getpid()) + "_" + name);
  if (fs::create_directories(dir)) Made().push_back(dir);
  return dir;
}

inline fs::path Write(const std::string& name, const std::string& bytes) {
  const fs::path p = Scratch() / name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

inline std::string Example(const std::string& name) { return std::string(QORDD_SOURCE_DIR) + "/examples/" + name; }

struct Ran {
  int exit = -1;   // -1 when a signal ended it
  int signal = 0;  // the signal that ended it, if one did
  std::string out, err;
};

// How the shell sets the binary up: what comes before it on the command line (`cd DIR
// &&`, `cat FILE |`), its standard input, and where its standard output goes (">&-"
// closes it); by default nothing, /dev/null, and a file of the test's own.
struct Streams {
  std::string before;
  std::string in = "</dev/null";
  std::string out;
  // Every file the binary writes limited to this many bytes (RLIMIT_FSIZE), as a disk
  // that fills would stop it; 0: no limit. Its standard output and error then go
  // through pipes to the test, which the limit does not touch.
  std::size_t fileLimit = 0;
  // Standard output a pipe whose reader is gone before the binary starts.
  bool readerGone = false;
};

inline Streams StdoutTo(std::string out) {
  Streams s;
  s.out = std::move(out);
  return s;
}
inline Streams After(std::string before, std::string in) {
  Streams s;
  s.before = std::move(before);
  s.in = std::move(in);
  return s;
}
inline Streams FilesUpTo(std::size_t bytes) {
  Streams s;
  s.fileLimit = bytes;
  return s;
}
inline Streams ReaderGone() {
  Streams s;
  s.readerGone = true;
  return s;
}

// The binary started with `args` through the shell, which it replaces, set up as `s`
// says; its standard output (unless the reader is gone) and error come through pipes.
struct Started {
  pid_t pid = -1;
  int out = -1, err = -1;
};

inline Started Start(const std::string& args, const Streams& s) {
  const std::string cmd = s.before + "exec " + QORDD_BINARY + " " + args + " " + s.in;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  // Closed before the fork, so that no copy of the reader's end lives while the binary
  // writes: its first write then meets a pipe with no reader.
  if (s.readerGone) ::close(out[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (s.fileLimit) {
      const rlimit limit{s.fileLimit, s.fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  return {pid, s.readerGone ? -1 : out[0], err[0]};
}

// Reads what the started binary prints until it ends, and how it ended.
inline Ran Finish(Started& p) {
  Ran r;
  pollfd fds[2] = {{p.out, POLLIN, 0}, {p.err, POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        into[i]->append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {}
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return r;
}

// Runs the binary with `args` (a shell's words).
inline Ran Qordd(const std::string& args, const Streams& s = {}) {
  if (s.fileLimit || s.readerGone) {
    Started started = Start(args, s);
    return Finish(started);
  }
  const fs::path dir = Scratch();
  const std::string cmd = s.before + QORDD_BINARY + " " + args + " " +
                          (s.out.empty() ? ">" + (dir / "stdout").string() : s.out) + " 2>" +
                          (dir / "stderr").string() + " " + s.in;
  const int status = std::system(cmd.c_str());
  Ran r;
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = s.out.empty() ? Slurp(dir / "stdout") : std::string();
  r.err = Slurp(dir / "stderr");
  return r;
}

}  // namespace binrun
