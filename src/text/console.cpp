#include "text/console.h"

#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/signals.h"

namespace cli {

namespace {

// One less than the terminal's columns, since a line that fills them can wrap when its
// last character is written; unlimited where the terminal does not say.
std::size_t LineWidth(std::FILE* terminal) {
  winsize size{};
  if (!terminal || ::ioctl(::fileno(terminal), TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return std::string::npos;
  return size.ws_col - 1u;
}

}  // namespace

Console::Console(std::FILE* out, std::FILE* progress)
    : out_(out),
      progress_(progress),
      sharesTerminal_(progress && out && ::isatty(::fileno(out))),
      width_(LineWidth(progress)) {}

void Console::Clear() {
  if (progress_ && shown_) {
    std::fputs("\r\033[K", progress_);
    std::fflush(progress_);
  }
  shown_ = false;
  dueAt_ = 0;
}

bool Console::Print(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_.empty()) return false;
  if (!out_) return true;
  // Text on a terminal would run into the line; elsewhere the line stays as it is.
  if (sharesTerminal_) Clear();
  if (givesUp_) return WriteUnlessStopped(text);
  // A fully buffered stream (a file, a pipe) reports a full disk or a closed
  // descriptor only when it flushes, so the flush is what tells.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
    failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
  return failure_.empty();
}

void Console::GiveUpOnStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  givesUp_ = true;
}

// Past the stream's buffer (empty: every Print flushes it), straight to its descriptor,
// so that a write blocked on a full pipe is never retried after the signal cut it.
// Each piece is written once poll says the stream takes more: a pipe with room takes
// PIPE_BUF bytes without blocking.
bool Console::WriteUnlessStopped(const std::string& text) {
  if (stopped_) return false;
  errno = 0;
  if (std::fflush(out_) != 0) {
    failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
    return false;
  }
  const int fd = ::fileno(out_);
  for (std::size_t at = 0; at < text.size();) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {StopOnSignal::Descriptor(), POLLIN, 0}};
    if (!StopOnSignal::Stopped()) ::poll(fds, 2, -1);
    if (StopOnSignal::Stopped()) {
      stopped_ = true;
      return false;
    }
    if (!(fds[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) continue;
    const ssize_t n = ::write(fd, text.data() + at, std::min<std::size_t>(text.size() - at, PIPE_BUF));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      failure_ = std::strerror(errno);
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool Console::ProgressDue() const { return progress_ && Clock::now().time_since_epoch().count() >= dueAt_; }

void Console::Progress(const std::string& line, bool now) {
  if (!progress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::rep t = Clock::now().time_since_epoch().count();
  if (!now && t < dueAt_) return;
  Clear();
  dueAt_ = t + kProgressEvery.count();
  std::fwrite(line.data(), 1, std::min(line.size(), width_), progress_);
  std::fflush(progress_);
  shown_ = true;
}

void Console::EndProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  Clear();
}

std::optional<Problem> Console::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.empty()) return std::nullopt;
  return Problem{out_ == stderr ? "standard error" : "standard output", failure_};
}

}  // namespace cli
