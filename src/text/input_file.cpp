#include "text/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/standard_stream.h"

namespace cli {

namespace {

std::string SizeText(std::size_t bytes) {
  return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

InputFile::InputFile(const std::string& file) : buffer_(std::size_t{1} << 16) {
  // Standard input through a descriptor of its own, so that the close is this one's.
  fd_ = IsStandardStream(file) ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    ::close(fd_);
    throw InputError("", std::string("cannot be read: ") + std::strerror(error));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd_);
    throw InputError("", "is a directory");
  }
  regular_ = S_ISREG(st.st_mode);
  // Standard input is read from where it stands: what came before is not the tool's.
  if (regular_) {
    start_ = ::lseek(fd_, 0, SEEK_CUR);
    regular_ = start_ >= 0;
  }
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::Read(std::uint8_t* to, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (at_ == end_) {
      const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
      if (got == 0) break;
      refilled_ = end_ != 0;
      at_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const std::size_t step = std::min(n - done, end_ - at_);
    std::memcpy(to + done, buffer_.data() + at_, step);
    at_ += step;
    done += step;
  }
  return done;
}

bool InputFile::Rewind() {
  if (!regular_) {
    at_ = 0;
    return !refilled_;
  }
  if (::lseek(fd_, start_, SEEK_SET) != start_) return false;
  at_ = end_ = 0;
  refilled_ = false;
  return true;
}

int UnlinkedTemporaryFile(std::string& why) {
  const char* dir = std::getenv("TMPDIR");
  const std::string where = dir && *dir ? dir : "/tmp";
  const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = where + "/qordd-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0)
    ::unlink(name.c_str());
  else
    why = "no temporary file could be made in " + where + ": " + std::strerror(errno);
  return named;
}

namespace {

// 0 when all was written, else the error.
int WriteAll(int fd, const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

std::optional<std::string> InputFile::Spool() {
  if (refilled_) return "more than its first " + std::to_string(buffer_.size()) + " bytes were read already";
  std::string why;
  const int spool = UnlinkedTemporaryFile(why);
  if (spool < 0) return why;
  int error = WriteAll(spool, buffer_.data(), end_);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int failed = errno;
      ::close(spool);
      throw InputError("", std::string("cannot be read: ") + std::strerror(failed));
    }
    if (got == 0) break;
    if (error == 0) error = WriteAll(spool, buffer_.data(), static_cast<std::size_t>(got));
  }
  if (error != 0) {
    ::close(spool);
    return std::string("the temporary file could not be written: ") + std::strerror(error);
  }
  ::close(fd_);
  fd_ = spool;
  regular_ = true;
  start_ = 0;
  if (!Rewind()) return "the temporary file could not be read again";
  return std::nullopt;
}

std::string ReadAll(InputFile& in, const InputLimit& limit, std::string head) {
  std::string out = std::move(head);
  std::uint8_t chunk[1 << 14];
  bool judged = false;
  for (;;) {
    // One byte past the limit tells a file at the limit from one beyond it.
    const std::size_t want = std::min(sizeof chunk, limit.most + 1 - std::min(out.size(), limit.most));
    const std::size_t got = in.Read(chunk, want);
    out.append(reinterpret_cast<const char*>(chunk), got);
    // Its kind is known from its first bytes: told before its size or what it says.
    if (!judged) {
      judged = true;
      if (const auto wrong = WrongKind(out, limit.expects, limit.kind)) throw InputError("", *wrong);
    }
    if (out.size() > limit.most)
      throw InputError("", "holds more than " + std::to_string(limit.most) + " bytes: " + limit.kind + " is at most " +
                               SizeText(limit.most));
    if (got < want) break;
  }
  if (out.empty()) throw InputError("", "is empty");
  return out;
}

std::string ReadFile(const std::string& file, const InputLimit& limit) {
  InputFile in(file);
  return ReadAll(in, limit);
}

}  // namespace cli
