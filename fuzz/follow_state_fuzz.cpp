// The follower's log-state machine alone, in process: a record log in memory changed in
// steps as writers and people change one (bytes appended, the file cut to a length,
// another file put at its path), with the follower's Next asked after each step until it
// waits. The input is a script of steps: each begins with an opcode byte, then its
// operands. What is checked after every answer:
// - a record answered is whole in the file as it is now, at the offset it was read from,
//   its length field naming its own length; its index is the one after the last
//   record's, or 1 after the header;
// - no record comes before the header (taken anew after the log was emptied or
//   rewritten), and none after the log was found unusable;
// - the follower waits within a bounded number of answers once the file stops changing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "decode/follow_state.h"
#include "decode/record_log.h"
#include "support/byte_order.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz_follow_state: %s\n", what);
  std::abort();
}

class MemoryLog : public cli::FollowedFile {
 public:
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t n) override {
    if (offset >= bytes.size()) return 0;
    const std::size_t got = std::min<std::size_t>(n, bytes.size() - static_cast<std::size_t>(offset));
    if (got != 0) std::memcpy(to, bytes.data() + offset, got);
    return got;
  }
  bool Replaced() override { return replaced; }

  std::vector<std::uint8_t> bytes;
  bool replaced = false;
};

// A log's header, and a whole record, as the log writer appends them.
void AppendHeader(std::vector<std::uint8_t>& to) {
  to.insert(to.end(), std::begin(cli::kLogMagic), std::end(cli::kLogMagic));
  std::uint8_t version[4];
  support::Store32(version, cli::kLogVersion);
  to.insert(to.end(), version, version + 4);
}

void AppendRecord(std::vector<std::uint8_t>& to, std::span<const std::uint8_t> data) {
  std::uint8_t length[4];
  support::Store32(length, static_cast<std::uint32_t>(data.size()));
  to.insert(to.end(), length, length + 4);
  to.insert(to.end(), data.begin(), data.end());
}

class Follower {
 public:
  // Asks until the follower waits; checks each answer against the file as it is.
  void Settle(MemoryLog& log) {
    for (int asked = 0;; ++asked) {
      if (asked > 10000) Broken("the follower never waits on a file that does not change");
      const cli::FollowState::Step s = state_.Next(log);
      switch (s.kind) {
        case cli::FollowState::Kind::kWait: return;
        case cli::FollowState::Kind::kHeading:
          heading_ = true;
          last_ = 0;
          break;
        case cli::FollowState::Kind::kRecord: CheckRecord(log, s); break;
        case cli::FollowState::Kind::kTell: break;
        case cli::FollowState::Kind::kReopen:
          state_.StartOver();
          log.replaced = false;
          heading_ = false;
          last_ = 0;
          unusable_ = false;
          break;
        case cli::FollowState::Kind::kUnusable: unusable_ = true; return;
      }
    }
  }
  bool Unusable() const { return unusable_; }

 private:
  void CheckRecord(MemoryLog& log, const cli::FollowState::Step& s) {
    if (unusable_) Broken("a record after the log was found unusable");
    if (!heading_) Broken("a record before the log's header");
    if (s.index != last_ + 1) Broken("a record's index is not the one after the last");
    last_ = s.index;
    const std::size_t whole = s.bytes.size() + 4;
    if (s.offset + whole > log.bytes.size()) Broken("a record the file does not hold whole");
    if (*support::Load32(log.bytes, static_cast<std::size_t>(s.offset)) != s.bytes.size())
      Broken("a record whose length field is not its length");
    if (!std::equal(s.bytes.begin(), s.bytes.end(), log.bytes.begin() + static_cast<std::ptrdiff_t>(s.offset) + 4))
      Broken("a record whose bytes are not the file's at its offset");
  }

  cli::FollowState state_;
  bool heading_ = false;
  bool unusable_ = false;
  std::uint64_t last_ = 0;
};

// The most a script may grow the log to, so that an input costs what its bytes cost.
constexpr std::size_t kLogMost = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryLog log;
  AppendHeader(log.bytes);
  Follower follower;
  std::size_t at = 0;
  const auto take = [&](std::size_t n) {
    const std::size_t got = std::min(n, size - at);
    std::span<const std::uint8_t> s(data + at, got);
    at += got;
    return s;
  };
  while (at < size) {
    const std::uint8_t op = data[at++];
    const std::size_t operand = at < size ? data[at++] : 0;
    switch (op % 6) {
      case 0:  // a whole record of `operand` bytes from the input
        if (log.bytes.size() < kLogMost) AppendRecord(log.bytes, take(operand));
        break;
      case 1:  // raw bytes appended, as a writer cut off part-way
        if (log.bytes.size() < kLogMost) {
          const auto raw = take(operand % 16);
          log.bytes.insert(log.bytes.end(), raw.begin(), raw.end());
        }
        break;
      case 2:  // cut back by `operand` bytes
        log.bytes.resize(log.bytes.size() - std::min(log.bytes.size(), operand));
        break;
      case 3:  // emptied, and written again from its header
        log.bytes.clear();
        if (operand & 1) AppendHeader(log.bytes);
        break;
      case 4:  // another file at the path: a log of its own
        log.bytes.clear();
        if (operand & 1) AppendHeader(log.bytes);
        log.replaced = true;
        break;
      case 5:  // a byte of the log changed in place
        if (!log.bytes.empty()) log.bytes[operand * 131 % log.bytes.size()] ^= 0x5A;
        break;
    }
    follower.Settle(log);
    if (follower.Unusable() && !log.replaced) {
      // A follower that found the log unusable ends there, as the command does.
      return 0;
    }
  }
  return 0;
}
