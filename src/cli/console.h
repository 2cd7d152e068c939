#pragma once
// The run's output: records and lines on standard output, and, on a terminal, a
// progress line on standard error that is cleared before anything else is printed.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace cli {

class Console {
 public:
  // `progress` is where the progress line goes, or null for none.
  Console(std::FILE* out, std::FILE* progress) : out_(out), progress_(progress) {}

  void Print(const std::string& text);
  // Shows the line, at most every few tens of milliseconds unless `now`.
  void Progress(const std::string& line, bool now = false);
  void EndProgress();

 private:
  void Clear();

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* progress_;
  std::string shown_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace cli
