#pragma once
// The tool's output: records and lines on standard output, and, on a terminal, a
// progress line on standard error that is cleared before anything else is printed.
// Every write and its flush are checked; after the first failure nothing more is
// printed and the failure is kept, so that the command can tell it once and not
// claim it is done.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "cli/problem.h"

namespace cli {

class Console {
 public:
  // `progress` is where the progress line goes, or null for none.
  Console(std::FILE* out, std::FILE* progress) : out_(out), progress_(progress) {}

  // False when the text, or anything before it, could not be written.
  bool Print(const std::string& text);
  // Shows the line, at most every few tens of milliseconds unless `now`.
  void Progress(const std::string& line, bool now = false);
  void EndProgress();

  // Why the first write that failed failed, on "standard output"; none while none has.
  std::optional<Problem> Failure() const;

 private:
  void Clear();

  mutable std::mutex mutex_;
  std::FILE* out_;
  std::FILE* progress_;
  std::string shown_;
  std::string failure_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace cli
