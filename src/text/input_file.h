#pragma once
// An input file as the tool reads it: a file or standard input ("-"), through a buffer
// of its own, with the most a kind of input may hold; whatever goes wrong is an
// InputError.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/input_kind.h"
#include "text/problem.h"

namespace cli {

// What a kind of input file is called in messages, the most it may hold, and what its
// bytes are read as (a file of another kind is refused as that, naming it).
struct InputLimit {
  const char* kind;
  std::size_t most;  // bytes
  InputKind expects = InputKind::kAny;
};

// An input file opened for reading, through a buffer of its own; "-" is standard
// input. Opening one that cannot be read, or is a directory, is an InputError with an
// empty path.
class InputFile {
 public:
  explicit InputFile(const std::string& file);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to n bytes; fewer only at the end. A failing read is an InputError.
  std::size_t Read(std::uint8_t* to, std::size_t n);
  // Back to the first byte this one read: where standard input stood when it was
  // opened, which need not be the file's first. False when the input cannot be read
  // again (a pipe read beyond its first buffer).
  bool Rewind();
  bool Seekable() const { return regular_; }  // Rewind always can
  // Copies the input, from the first byte this one read, into an unlinked temporary
  // file and reads on from there, so that it can be rewound. Answers why not when it
  // could not be: no such file could be made or written, or more than the first buffer
  // was read already.
  std::optional<std::string> Spool();

 private:
  int fd_ = -1;
  bool regular_ = false;
  off_t start_ = 0;  // the offset of the first byte read, in a file that can be read again
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0, end_ = 0;
  bool refilled_ = false;  // the buffer no longer holds the input's first bytes
};

// The rest of `in` after `head`, at most `limit.most` bytes in all; an empty input,
// more than the limit or a file of another kind than the limit expects is an
// InputError with an empty path.
std::string ReadAll(InputFile& in, const InputLimit& limit, std::string head = {});
// The contents of a file, as ReadAll reads them.
std::string ReadFile(const std::string& file, const InputLimit& limit);

// A file of the process's own that no name reaches (in TMPDIR, else /tmp), removed
// when it is closed; -1, with why in `why`, when none could be made.
int UnlinkedTemporaryFile(std::string& why);

}  // namespace cli
