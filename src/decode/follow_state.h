#pragma once
// What a follower of a record log knows of the log it follows, and what it makes of
// the file as it is now. It keeps the log's header and the bytes of the last record it
// took (with its offset), and the bytes it read after them; each time it reads more it
// checks that the file still holds what it kept, so that it tells apart
// - a log cut back to a record it took (its writer cutting off a record not written
//   whole): nothing is taken again, and the bytes after that record are read anew;
// - a log emptied: it no longer holds the records taken;
// - a log replaced: another file at its path, or other bytes where the last record
//   taken was, or another header;
// and it never answers a record the file does not hold at the place it was read from.
// Pure: the file is what a FollowedFile answers, so that it runs on bytes in memory too.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cli {

// The file a follower has open, as it is now.
class FollowedFile {
 public:
  virtual ~FollowedFile() = default;
  // Up to `n` bytes from `offset`: fewer only at the file's end.
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t n) = 0;
  // True when the path followed now names another file than this one.
  virtual bool Replaced() = 0;
};

class FollowState {
 public:
  enum class Kind {
    kWait,      // nothing more until the file changes
    kHeading,   // a log's header is whole and of the version this tool reads
    kRecord,    // a whole record: `index`, `offset`, `bytes`
    kTell,      // a line to tell (`told`): the log changed under the follower, or broke
    kReopen,    // `told`, then the file now at the path is to be opened and followed
    kUnusable,  // not a record log this tool reads: `told` says why
  };
  struct Step {
    Kind kind = Kind::kWait;
    std::uint64_t index = 0;              // from 1 since the log's header
    std::uint64_t offset = 0;             // of the record's length field
    std::span<const std::uint8_t> bytes;  // the record's, valid until the next call
    std::string told;
  };

  // How much is read at a time.
  static constexpr std::size_t kChunk = 1 << 16;

  // The next thing to do about `file`; a record's bytes are valid until the next call.
  Step Next(FollowedFile& file);
  // The file at the path is opened anew (after kReopen): followed from its first byte.
  void StartOver();

 private:
  enum class Change { kSame, kCutBack, kEmptied, kRewritten };
  Change Check(FollowedFile& file);
  Step Take();

  std::vector<std::uint8_t> tail_;  // the file's bytes from base_ to read_
  std::uint64_t base_ = 0;          // the file offset of tail_[0]
  std::uint64_t last_ = 0;          // the offset of the last record taken, or 0 for the header
  std::uint64_t end_ = 0;           // just after it: what was taken of the log
  std::uint64_t read_ = 0;          // what was read of the file
  std::uint64_t index_ = 0;         // records taken since the header
  bool header_ = false;             // the header was taken
  bool broken_ = false;             // a length no record has: nothing after it is read
  std::vector<std::uint8_t> scratch_;
  std::vector<std::uint8_t> piece_;  // what one read gives, kept from one read to the next
};

}  // namespace cli
