#pragma once
// The one owner of the files the tool writes: `format --output` and `--emit-raw`,
// `view --output`, `run --view` and the record log.
// - Standard output ("-", /dev/stdout, /dev/fd/1, /proc/self/fd/1) is written on its
//   descriptor; a device or a pipe is written in place, since there is no file to
//   replace.
// - A symbolic link is written through: its target is the file written, and the link
//   stays a link.
// - A file that is there and may not be written (no write permission for the user, or
//   none for anyone, as a file of mode 0444) is refused, not replaced.
// - A file written whole goes into a temporary file beside it, of its mode and owner
//   (or the mode a new file gets), renamed into place once every byte is written: a
//   failure, or SIGINT or SIGTERM, leaves no partial file and the earlier file as it
//   was, and the temporary is removed.
// - A file written in place (the record log, which a follower reads as it grows) is
//   created or emptied, keeping its mode and owner.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/problem.h"
#include "text/signals.h"

namespace cli {

class OutputFile {
 public:
  enum class Kind {
    kWhole,    // written whole or not at all, through a temporary
    kInPlace,  // created or emptied, and written as it goes
  };

  OutputFile() = default;
  ~OutputFile();  // a temporary not put in place is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens what `path` names for writing; the problem ("cannot be written: ...") when
  // it cannot be.
  std::optional<Problem> Open(const std::string& path, Kind kind);
  // Writes all of `bytes`, or answers the errno of the failure (some of them may have
  // been written); 0 when all were.
  int Write(std::span<const std::uint8_t> bytes);
  // Cuts what was written back to its first `length` bytes; 0 or the errno. What
  // cannot be cut (a pipe, a device) is left as it is.
  int Truncate(std::uint64_t length);
  // Closes the file, and puts the temporary in place; 0, or the errno of the step that
  // failed, the temporary then removed.
  int Commit();
  // Closes the file and removes the temporary.
  void Discard();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }  // what messages call it

 private:
  int fd_ = -1;
  bool cuttable_ = false;    // a regular file: Truncate cuts it
  std::uint64_t start_ = 0;  // where the bytes written begin in it
  std::string name_;
  std::string target_;     // the file the temporary replaces
  std::string temporary_;  // empty when written in place
  std::unique_ptr<RemovedOnSignal> removedOnSignal_;
};

// Writes `bytes` as the file at `path`, whole or not at all; none when done, else why not.
std::optional<Problem> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// A path a command names: what names it in messages ("--log", "the scenario"), the
// path, and whether the command writes it.
struct CommandPath {
  std::string role;
  std::string path;
  bool written = false;
};

// Two of a command's paths, one of them written, that name the same file: the same
// existing file (by device and inode, through any link), the same file not there yet
// (by its path resolved), or standard output by any of its names. The problem when
// there are, to be told before anything is written (exit status 2); none otherwise.
std::optional<Problem> SameFileTwice(const std::vector<CommandPath>& paths);

}  // namespace cli
