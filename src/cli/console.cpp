#include "cli/console.h"

#include <cerrno>
#include <cstring>

namespace cli {

void Console::Clear() {
  if (progress_ && !shown_.empty()) {
    std::fputs("\r\033[K", progress_);
    std::fflush(progress_);
  }
}

bool Console::Print(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_.empty()) return false;
  Clear();
  // A fully buffered stream (a file, a pipe) reports a full disk or a closed
  // descriptor only when it flushes, so the flush is what tells.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
    failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
  if (progress_ && !shown_.empty()) {
    std::fputs(shown_.c_str(), progress_);
    std::fflush(progress_);
  }
  return failure_.empty();
}

void Console::Progress(const std::string& line, bool now) {
  if (!progress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto t = std::chrono::steady_clock::now();
  if (!now && t - last_ < std::chrono::milliseconds(50)) return;
  last_ = t;
  Clear();
  shown_ = line;
  std::fputs(shown_.c_str(), progress_);
  std::fflush(progress_);
}

void Console::EndProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  shown_.clear();
}

std::optional<Problem> Console::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.empty()) return std::nullopt;
  return Problem{"standard output", failure_};
}

}  // namespace cli
