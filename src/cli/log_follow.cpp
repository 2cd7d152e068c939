#include "cli/log_follow.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "cli/commands.h"
#include "decode/decoder.h"
#include "decode/follow_state.h"
#include "decode/record_log.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "text/input_file.h"
#include "text/problem.h"
#include "text/signals.h"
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

// What wakes the follower: a change in the log's folder, or a signal that ends it
// (noted by the StopOnSignal the follower holds, and readable on its descriptor).
class Wakener {
 public:
  explicit Wakener(const std::string& path) {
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
    pollfd fds[2] = {{StopOnSignal::Descriptor(), POLLIN, 0}, {changes_.Get(), POLLIN, 0}};
    const int n = ::poll(fds, changes_.Valid() ? 2 : 1, changes_.Valid() ? kFollowBackstopMs : kFollowPollMs);
    if (StopOnSignal::Stopped()) return false;
    if (n > 0 && (fds[1].revents & POLLIN)) Drain();
    return true;
  }

 private:
  void Drain() {
    alignas(inotify_event) char events[4096];
    while (::read(changes_.Get(), events, sizeof events) > 0) {}
  }

  Descriptor changes_;
};

// The file open at the log's path, as the follow state reads it.
class OpenLog : public FollowedFile {
 public:
  explicit OpenLog(const std::string& path) : path_(path) {}

  // Opens the file at the path; false while there is none. Never blocks: a FIFO is
  // opened without waiting for a writer, and refused.
  bool Open() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return false;
    if (fd < 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
    file_.Reset(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw InputError("", "is a directory");
    if (S_ISFIFO(st.st_mode))
      throw InputError("", "a FIFO cannot be followed: --follow reads a record log file as it grows");
    if (!S_ISREG(st.st_mode)) throw InputError("", "not a regular file: --follow reads a record log file as it grows");
    device_ = st.st_dev;
    inode_ = st.st_ino;
    if (!firstSize_) firstSize_ = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  bool IsOpen() const { return file_.Valid(); }
  // The file's size when it was first opened: what was there before the follower.
  std::optional<std::uint64_t> FirstSize() const { return firstSize_; }
  void Close() { file_.Reset(); }

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t n) override {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(file_.Get(), to + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }
  // Another file now has the path: the log was removed and made again.
  bool Replaced() override {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && (st.st_dev != device_ || st.st_ino != inode_);
  }

 private:
  const std::string& path_;
  Descriptor file_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::optional<std::uint64_t> firstSize_;
};

// The log at one path, read as far as it is whole, record after record.
class Follower {
 public:
  Follower(const std::string& path, const LogDecodeOptions& options, Console& out, std::optional<std::uint64_t> last)
      : path_(path), options_(options), out_(out), log_(path), last_(last) {}

  enum class Outcome { kWaits, kStopped, kFailed };

  // Shows every whole record there is now, until a signal asks for the end.
  Outcome Catch() {
    if (!log_.IsOpen() && !Open()) return Outcome::kWaits;
    for (;;) {
      if (StopOnSignal::Stopped()) return Outcome::kStopped;
      FollowState::Step s = state_.Next(log_);
      // The records kept of those already there go out once the first one after them
      // comes, the follower waits, or the log starts over.
      if ((s.kind == FollowState::Kind::kRecord && !AlreadyThere(s)) || s.kind == FollowState::Kind::kWait ||
          s.kind == FollowState::Kind::kReopen)
        ShowKept();
      switch (s.kind) {
        case FollowState::Kind::kWait: return Outcome::kWaits;
        case FollowState::Kind::kUnusable: throw InputError("", s.told);
        case FollowState::Kind::kTell: Tell({path_, s.told}); break;
        case FollowState::Kind::kReopen:
          Tell({path_, s.told});
          log_.Close();  // gone again before it opens: waited for like a log not made yet
          if (!Open()) return Outcome::kWaits;
          break;
        case FollowState::Kind::kHeading:
          // Text opens each log, and each time it starts over, with its heading, as
          // `decode` does; JSON Lines and the anomaly lines have none.
          if (!options_.jsonl && !options_.selection.Anomalies())
            out_.Print(
                std::string(headed_ ? "\n" : "") +
                Heading("record log: version " + std::to_string(kLogVersion) + ", followed as records are appended") +
                "\n");
          headed_ = true;
          break;
        case FollowState::Kind::kRecord:
          if (!options_.selection.Takes(s.index)) break;
          if (last_ && AlreadyThere(s)) {
            Keep(s);
            break;
          }
          PrintLogRecord(DecodeRecord(s.bytes), {s.index, s.offset}, path_, options_, out_);
          shownAny_ = true;
          break;
      }
      // A write a signal cut short is the end asked for, not a failed write.
      if (StopOnSignal::Stopped()) return Outcome::kStopped;
      if (out_.Failure()) return Outcome::kFailed;
    }
  }

  bool ShownAny() const { return shownAny_; }

 private:
  // A record of the log as it was when first opened, before anything else was seen.
  bool AlreadyThere(const FollowState::Step& s) const {
    return !pastFirst_ && log_.FirstSize() && s.offset < *log_.FirstSize();
  }
  // Of the records already there, the last ones asked for, kept until the first that
  // came after the follower started (or a wait, or the log starting over).
  void Keep(const FollowState::Step& s) {
    if (*last_ == 0) return;
    if (kept_.size() == *last_) kept_.pop_front();
    kept_.push_back({s.index, s.offset, std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end())});
  }
  void ShowKept() {
    if (pastFirst_ || !log_.FirstSize()) return;
    pastFirst_ = true;
    for (const KeptRecord& k : kept_) {
      PrintLogRecord(DecodeRecord(k.bytes), {k.index, k.offset}, path_, options_, out_);
      shownAny_ = true;
    }
    kept_.clear();
  }

  bool Open() {
    if (log_.Open()) return true;
    if (!toldWaiting_) Tell({path_, "does not exist yet: waiting for it"});
    toldWaiting_ = true;
    return false;
  }

  const std::string& path_;
  const LogDecodeOptions& options_;
  Console& out_;
  OpenLog log_;
  std::optional<std::uint64_t> last_;
  struct KeptRecord {
    std::uint64_t index, offset;
    std::vector<std::uint8_t> bytes;
  };
  std::deque<KeptRecord> kept_;
  bool pastFirst_ = false;  // the records there at the first open are behind
  FollowState state_;
  bool toldWaiting_ = false;
  bool shownAny_ = false;
  bool headed_ = false;
};

}  // namespace

int FollowLog(const std::string& path, const LogDecodeOptions& options, Console& out,
              std::optional<std::uint64_t> last) {
  // A pipe is never emptied or replaced, and shows its records to `decode -` as well.
  if (IsStandardStream(path))
    throw InputError("", "a pipe cannot be followed: --follow reads a record log file as it grows");
  // A log is waited for in its folder; one that does not exist is a mistyped path.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored))
    throw InputError("", "its folder " + folder.string() + " does not exist: no log can be made there to follow");
  // SIGINT and SIGTERM are noted, not ending the process: asked between records, in the
  // catch-up of a long log and in a write to a reader that does not read, they end the
  // follower with what it printed written.
  StopOnSignal stop;
  out.GiveUpOnStop();
  Wakener wakener(path);
  Follower follower(path, options, out, last);
  try {
    for (;;) {
      const Follower::Outcome outcome = follower.Catch();
      if (outcome == Follower::Outcome::kFailed) return kExitNotDone;
      if (outcome == Follower::Outcome::kStopped || !wakener.Wait()) break;
    }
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
