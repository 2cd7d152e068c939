#pragma once
// The qordd binary as the tests run it: a scratch directory of each test's own, files
// written there, and the binary run through the shell with its standard output and
// error caught in files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  int exit = -1;
  std::string out, err;
};

// How the shell sets the binary up: what comes before it on the command line (`cd DIR
// &&`, `cat FILE |`), its standard input, and where its standard output goes (">&-"
// closes it); by default nothing, /dev/null, and a file of the test's own.
struct Streams {
  std::string before;
  std::string in = "</dev/null";
  std::string out;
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

// Runs the binary with `args` (a shell's words).
inline Ran Qordd(const std::string& args, const Streams& s = {}) {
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
