#pragma once
// A program run as a whole process, timed from spawn to exit, for the cases that set
// the tool beside other programs.
#include <string>
#include <vector>

namespace bench {

struct Exit {
  bool ok = false;  // ran and exited with status 0
  double seconds = 0;
  double peakMiB = 0;  // its resident set at its largest
};

// Where a process's output goes: standard output into the file `to` (/dev/null by
// default) or, when `capture` is given, into it; standard error stays this process's
// unless `quiet`.
struct Output {
  std::string to = "/dev/null";
  std::string* capture = nullptr;
  bool quiet = false;
};

// Runs `argv` (argv[0] looked up on PATH when it has no slash).
Exit RunProcess(const std::vector<std::string>& argv, const Output& output = {});

}  // namespace bench
