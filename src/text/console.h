#pragma once
// The tool's output: records and lines on standard output (or, when standard output
// carries bytes, on standard error; or nowhere, for --quiet), and, on a terminal, a
// progress line on standard error that is cleared before anything else is printed to
// the terminal and drawn afresh once it is. Every write and its flush are checked;
// after the first failure nothing more is printed and the failure is kept, so that
// the command can tell it once and not claim it is done.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "text/problem.h"

namespace cli {

class Console {
 public:
  // `out` is where text goes, or null for nowhere; `progress` is where the progress
  // line goes, or null for none.
  Console(std::FILE* out, std::FILE* progress);

  // False when the text, or anything before it, could not be written, or (after
  // GiveUpOnStop) a stop cut it short.
  bool Print(const std::string& text);
  // From now on a write gives up once SIGINT or SIGTERM is noted (while a StopOnSignal
  // lives), however slowly its reader reads: the text is written in pieces, each only
  // once the stream takes it or the stop comes. A stop is no failure; what it cut short
  // stays cut, and nothing more is printed.
  void GiveUpOnStop();
  // True when a progress line drawn now would be drawn: there is one and the last was
  // drawn some tens of milliseconds ago or cleared since. Costs a clock read, so that
  // its callers build the line only when it is shown.
  bool ProgressDue() const;
  // Shows the line, when due or `now`.
  void Progress(const std::string& line, bool now = false);
  void EndProgress();

  // Why the first write that failed failed, on "standard output"; none while none has.
  std::optional<Problem> Failure() const;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kProgressEvery = std::chrono::milliseconds(50);

  void Clear();
  bool WriteUnlessStopped(const std::string& text);

  mutable std::mutex mutex_;
  std::FILE* out_;
  std::FILE* progress_;
  bool sharesTerminal_;  // text and the progress line go to terminals: text clears the line
  std::size_t width_;    // the progress line's most characters: a wrapped line would not clear
  bool shown_ = false;
  bool givesUp_ = false;
  bool stopped_ = false;
  std::string failure_;
  std::atomic<Clock::rep> dueAt_{0};  // when the line may be drawn again
};

}  // namespace cli
