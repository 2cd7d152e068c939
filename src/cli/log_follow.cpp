#include "cli/log_follow.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "decode/decoder.h"
#include "decode/record_log.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "support/byte_order.h"
#include "text/input_file.h"
#include "text/problem.h"
#include "text/standard_stream.h"
#include "text/text_style.h"

namespace cli {

namespace {

// A descriptor closed when its holder goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// What wakes the follower: a change in the log's folder, or a signal that ends it.
// SIGINT and SIGTERM are blocked and taken through a descriptor, so that a signal
// ends the follower between records, with everything printed so far flushed.
class Wakener {
 public:
  explicit Wakener(const std::string& path) {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    signals_.Reset(signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK));
    // Without the descriptor a blocked signal could not end the follower at all: it
    // ends it as it would any program, then.
    if (!signals_.Valid()) sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    if (std::getenv("QORDD_FOLLOW_POLL")) return;
    // The folder, not the file: it tells of a log created, replaced or removed as well
    // as of one written.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    changes_.Reset(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (changes_.Valid() &&
        inotify_add_watch(changes_.Get(), folder.empty() ? "." : folder.c_str(),
                          IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_ATTRIB | IN_CLOSE_WRITE) < 0)
      changes_.Reset();
  }

  // Waits until something may have changed; false once a signal asks for the end.
  bool Wait() {
    pollfd fds[2] = {{signals_.Get(), POLLIN, 0}, {changes_.Get(), POLLIN, 0}};
    const int n = ::poll(fds, changes_.Valid() ? 2 : 1, changes_.Valid() ? kFollowBackstopMs : kFollowPollMs);
    if (n > 0 && (fds[0].revents & POLLIN)) return false;
    if (n > 0 && (fds[1].revents & POLLIN)) Drain();
    return true;
  }

 private:
  void Drain() {
    alignas(inotify_event) char events[4096];
    while (::read(changes_.Get(), events, sizeof events) > 0) {}
  }

  Descriptor signals_;
  Descriptor changes_;
};

// The log at one path, read as far as it is whole, record after record.
class Follower {
 public:
  Follower(const std::string& path, const LogDecodeOptions& options, Console& out)
      : path_(path), options_(options), out_(out) {}

  // Shows every whole record there is now; false when the output failed.
  bool Catch() {
    if (!file_.Valid() && !Open()) return true;
    if (Replaced()) {
      Tell({path_, "replaced: following the new file from its header"});
      Restart();
      file_.Reset();  // gone again before it opens: waited for like a log not made yet
      if (!Open()) return true;
    }
    struct stat st {};
    if (::fstat(file_.Get(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) < read_) {
      Tell({path_, "emptied: following it again from its header"});
      ::lseek(file_.Get(), 0, SEEK_SET);
      Restart();
    }
    std::uint8_t chunk[1 << 16];
    for (;;) {
      const ssize_t n = ::read(file_.Get(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
      if (n == 0) return true;
      read_ += static_cast<std::uint64_t>(n);
      pending_.insert(pending_.end(), chunk, chunk + n);
      if (!Show()) return false;
    }
  }

  bool ShownAny() const { return shownAny_; }

 private:
  bool Open() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      if (!toldWaiting_) Tell({path_, "does not exist yet: waiting for it"});
      toldWaiting_ = true;
      return false;
    }
    if (fd < 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
    file_.Reset(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw InputError("", "is a directory");
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
  }

  // Another file now has the path: the log was removed and made again.
  bool Replaced() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && (st.st_dev != device_ || st.st_ino != inode_);
  }

  void Restart() {
    pending_.clear();
    read_ = 0;
    header_ = false;
    broken_ = false;
    index_ = 0;
  }

  // The whole records in the bytes read; what is left of a record waits for the rest.
  bool Show() {
    std::size_t at = 0;
    if (!header_) {
      if (!Header()) return true;
      at = kLogHeader;
    }
    while (!broken_ && pending_.size() - at >= 4) {
      const std::uint32_t length = *support::Load32(pending_, at);
      const std::uint64_t offset = read_ - pending_.size() + at;
      if (length > kRecordMost) {
        // Nothing after it can be framed; a new run starts the log over.
        Tell({path_, "record " + std::to_string(index_ + 1) + " at offset " + std::to_string(offset) + ": claims " +
                         std::to_string(length) +
                         " bytes, more than a record can be; waiting for the log to start over"});
        broken_ = true;
        break;
      }
      if (pending_.size() - at - 4 < length) break;
      ++index_;
      if (options_.selection.Takes(index_)) {
        PrintLogRecord(DecodeRecord(std::span(pending_).subspan(at + 4, length)), {index_, offset}, path_, options_,
                       out_);
        shownAny_ = true;
        if (out_.Failure()) return false;
      }
      at += 4 + length;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(broken_ ? pending_.size() : at));
    return true;
  }

  // True once the header is whole and of a log this tool reads.
  bool Header() {
    const std::size_t have = std::min(pending_.size(), sizeof kLogMagic);
    if (!std::equal(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(have), kLogMagic,
                    [](std::uint8_t b, char m) { return b == static_cast<std::uint8_t>(m); }))
      throw InputError("", "not a record log: it does not begin with QORDDLOG");
    if (pending_.size() < kLogHeader) return false;
    const std::uint32_t version = *support::Load32(pending_, sizeof kLogMagic);
    if (version != kLogVersion)
      throw InputError("", "a record log of version " + std::to_string(version) + "; this tool reads version " +
                               std::to_string(kLogVersion));
    header_ = true;
    // Text opens each log, and each time it starts over, with its heading, as `decode`
    // does; JSON Lines and the anomaly lines have none.
    if (!options_.jsonl && !options_.selection.Anomalies())
      out_.Print(std::string(headed_ ? "\n" : "") +
                 Heading("record log: version " + std::to_string(version) + ", followed as records are appended") +
                 "\n");
    headed_ = true;
    return true;
  }

  const std::string& path_;
  const LogDecodeOptions& options_;
  Console& out_;
  Descriptor file_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::uint64_t read_ = 0;             // bytes of the file read so far
  std::vector<std::uint8_t> pending_;  // the bytes read that are not shown yet
  bool header_ = false;
  bool broken_ = false;
  bool toldWaiting_ = false;
  bool shownAny_ = false;
  bool headed_ = false;
  std::uint64_t index_ = 0;  // records shown since the log's header
};

}  // namespace

int FollowLog(const std::string& path, const LogDecodeOptions& options, Console& out) {
  // A pipe is never emptied or replaced, and shows its records to `decode -` as well.
  if (IsStandardStream(path))
    throw InputError("", "a pipe cannot be followed: --follow reads a record log file as it grows");
  Wakener wakener(path);
  Follower follower(path, options, out);
  try {
    do {
      if (!follower.Catch()) return kExitNotDone;
    } while (wakener.Wait());
  } catch (const InputError& e) {
    // Once records were shown, something was run: a log that became unreadable ends
    // the follower as not done, not as unusable input.
    if (!follower.ShownAny()) throw;
    Tell(e.In(path));
    return kExitNotDone;
  }
  return kExitDone;
}

}  // namespace cli
