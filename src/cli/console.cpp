#include "cli/console.h"

namespace cli {

void Console::Clear() {
  if (progress_ && !shown_.empty()) {
    std::fputs("\r\033[K", progress_);
    std::fflush(progress_);
  }
}

void Console::Print(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  if (progress_ && !shown_.empty()) {
    std::fputs(shown_.c_str(), progress_);
    std::fflush(progress_);
  }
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

}  // namespace cli
