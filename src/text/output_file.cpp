#include "text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "text/standard_stream.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// The mode a file created with 0666 would have had: the temporary is made 0600.
mode_t CreatedMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file `path` names once its symbolic links are followed, as far as they lead: a
// link whose target is not there yet names that target.
std::string Followed(const std::string& path) {
  std::string at = path;
  for (int links = 0; links < 40; ++links) {  // as many as the kernel follows
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code e;
    const fs::path to = fs::read_symlink(at, e);
    if (e) return at;
    at = to.is_absolute() ? to.string() : (fs::path(at).parent_path() / to).string();
  }
  return at;
}

// Six letters or digits, to name a temporary by.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
  return suffix;
}

Problem CannotBeWritten(const std::string& name, int error) {
  return {name, std::string("cannot be written: ") + std::strerror(error)};
}

// Why the existing file `st` at `path` may not be written, when it may not.
std::optional<std::string> WriteProtected(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("cannot be written: it is read-only (mode ") + mode + ")";
  }
  if (::access(path.c_str(), W_OK) != 0) return std::string("cannot be written: ") + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

std::optional<Problem> OutputFile::Open(const std::string& path, Kind kind) {
  name_ = OutputName(path);
  if (IsStandardOutput(path)) {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return CannotBeWritten(name_, errno);
    // A regular file there is cut only back to where the bytes written begin.
    struct stat st {};
    const int flags = ::fcntl(fd_, F_GETFL);
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    cuttable_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && at >= 0;
    start_ = cuttable_ ? static_cast<std::uint64_t>((flags & O_APPEND) ? st.st_size : at) : 0;
    return std::nullopt;
  }
  target_ = Followed(path);
  struct stat st {};
  const bool there = ::stat(target_.c_str(), &st) == 0;
  if (there && S_ISDIR(st.st_mode)) return CannotBeWritten(name_, EISDIR);
  if (there && !S_ISREG(st.st_mode)) {  // a device or a pipe
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ < 0 ? std::optional(CannotBeWritten(name_, errno)) : std::nullopt;
  }
  if (there)
    if (const auto refused = WriteProtected(target_, st)) return Problem{name_, *refused};
  cuttable_ = true;
  if (kind == Kind::kInPlace) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ < 0 ? std::optional(CannotBeWritten(name_, errno)) : std::nullopt;
  }
  const fs::path target(target_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // Each name is kept for a signal before its file is made, so that no signal comes
  // between the file and the keeping.
  const std::string stem = (folder / ("." + target.filename().string() + ".")).string();
  for (int tries = 0; fd_ < 0 && tries < 100; ++tries) {
    const std::string temporary = stem + RandomSuffix();
    removedOnSignal_ = std::make_unique<RemovedOnSignal>(temporary);
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) temporary_ = temporary;
    const int e = errno;
    if (fd_ < 0) removedOnSignal_.reset();
    if (fd_ < 0 && e != EEXIST) return CannotBeWritten(name_, e);
  }
  if (fd_ < 0) return CannotBeWritten(name_, EEXIST);
  // The file it replaces keeps its owner, where the user may give it, and its mode;
  // the owner first, since a change of owner clears the set-user-ID bits.
  if (there && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] const int groupKept = ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  }
  if (::fchmod(fd_, there ? st.st_mode & 07777 : CreatedMode()) != 0) {
    const int e = errno;
    Discard();
    return CannotBeWritten(name_, e);
  }
  return std::nullopt;
}

int OutputFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a file takes some bytes or answers why not
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

int OutputFile::Truncate(std::uint64_t length) {
  if (!cuttable_) return 0;
  return ::ftruncate(fd_, static_cast<off_t>(start_ + length)) == 0 ? 0 : errno;
}

int OutputFile::Commit() {
  if (fd_ < 0) return EBADF;
  const int fd = fd_;
  fd_ = -1;
  int e = ::close(fd) == 0 ? 0 : errno;
  if (e == 0 && !temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) e = errno;
  if (e == 0) {
    temporary_.clear();
    removedOnSignal_.reset();
  }
  Discard();
  return e;
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  removedOnSignal_.reset();
}

std::optional<Problem> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile file;
  if (auto refused = file.Open(path, OutputFile::Kind::kWhole)) return refused;
  int e = file.Write(bytes);
  if (e == 0) e = file.Commit();
  file.Discard();
  return e == 0 ? std::nullopt : std::optional(CannotBeWritten(file.Name(), e));
}

namespace {

// What a path names, to tell whether two name the same file.
struct Named {
  bool standardOutput = false;
  bool there = false;  // a regular file, by its device and inode
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;  // a file not there yet, by its path resolved
};

Named NamedBy(const CommandPath& p) {
  Named n;
  struct stat st {};
  const bool standardOutput = p.written && IsStandardOutput(p.path);
  const bool standardInput = !p.written && IsStandardStream(p.path);
  if (standardOutput || standardInput) {
    n.standardOutput = standardOutput;
    n.there = ::fstat(standardOutput ? STDOUT_FILENO : STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  } else if (::stat(p.path.c_str(), &st) == 0) {
    n.there = S_ISREG(st.st_mode);  // a device or a pipe is no file to lose
  } else {
    std::error_code e;
    n.resolved = fs::weakly_canonical(fs::absolute(Followed(p.path), e), e).string();
    if (e) n.resolved = fs::absolute(p.path, e).lexically_normal().string();
  }
  if (n.there) n.device = st.st_dev, n.inode = st.st_ino;
  return n;
}

bool Same(const Named& a, const Named& b) {
  if (a.standardOutput && b.standardOutput) return true;
  if (a.there && b.there) return a.device == b.device && a.inode == b.inode;
  return !a.resolved.empty() && a.resolved == b.resolved;
}

}  // namespace

std::optional<Problem> SameFileTwice(const std::vector<CommandPath>& paths) {
  std::vector<Named> named;
  named.reserve(paths.size());
  for (const CommandPath& p : paths) named.push_back(NamedBy(p));
  for (std::size_t j = 1; j < paths.size(); ++j)
    for (std::size_t i = 0; i < j; ++i)
      if ((paths[i].written || paths[j].written) && Same(named[i], named[j]))
        return Problem{paths[j].role, Shown(paths[j].path) + " names the same file as " + paths[i].role + " (" +
                                          Shown(paths[i].path) + "): nothing was written"};
  return std::nullopt;
}

}  // namespace cli
