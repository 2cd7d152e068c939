#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text/standard_stream.h"

namespace cli {

namespace {

// 0, or the errno of the first write that failed.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// The mode a file created with 0666 would have had: mkstemp gives 0600.
mode_t CreatedMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// 0, or the errno of the first step that failed.
int Produce(int fd, const std::function<int(const PutBytes&)>& produce) {
  return produce([fd](std::span<const std::uint8_t> bytes) { return WriteAll(fd, bytes); });
}

// 0, or the errno of the first step that failed.
int WriteInPlace(const std::string& path, const std::function<int(const PutBytes&)>& produce) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = Produce(fd, produce);
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

// 0, or the errno of the first step that failed.
int WriteAndRename(const std::string& path, const std::function<int(const PutBytes&)>& produce) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  int e = ::fchmod(fd, CreatedMode()) == 0 ? 0 : errno;
  if (e == 0) e = Produce(fd, produce);
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) ::unlink(temporary.c_str());
  return e;
}

}  // namespace

std::optional<Problem> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  return WriteWholeFileFrom(path, [bytes](const PutBytes& put) { return put(bytes); });
}

std::optional<Problem> WriteWholeFileFrom(const std::string& path, const std::function<int(const PutBytes&)>& produce) {
  if (IsStandardStream(path)) {
    const int e = Produce(STDOUT_FILENO, produce);
    if (e == 0) return std::nullopt;
    return Problem{OutputName(path), std::string("cannot be written: ") + std::strerror(e)};
  }
  struct stat st {};
  const bool inPlace = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  const int e = inPlace ? WriteInPlace(path, produce) : WriteAndRename(path, produce);
  if (e == 0) return std::nullopt;
  return Problem{path, std::string("cannot be written: ") + std::strerror(e)};
}

}  // namespace cli
