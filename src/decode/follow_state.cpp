#include "decode/follow_state.h"

#include <algorithm>

#include "decode/record_log.h"
#include "support/byte_order.h"

namespace cli {

namespace {

FollowState::Step Told(FollowState::Kind kind, std::string told) {
  FollowState::Step s;
  s.kind = kind;
  s.told = std::move(told);
  return s;
}

// 1 when the file begins with the header of a log this tool reads, 0 when it holds
// another, -1 when it is shorter than a header.
int HeaderHolds(FollowedFile& file) {
  std::uint8_t header[kLogHeader];
  if (file.ReadAt(0, header, sizeof header) != sizeof header) return -1;
  return std::equal(std::begin(kLogMagic), std::end(kLogMagic), header,
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }) &&
                 support::Load32(header, sizeof kLogMagic) == kLogVersion
             ? 1
             : 0;
}

}  // namespace

void FollowState::StartOver() {
  std::vector<std::uint8_t> piece = std::move(piece_);
  *this = FollowState();
  piece_ = std::move(piece);
}

FollowState::Step FollowState::Next(FollowedFile& file) {
  for (;;) {
    if (Step s = Take(); s.kind != Kind::kWait) return s;
    // What is before the last record taken is kept no longer; then more is read.
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(last_ - base_));
    base_ = last_;
    std::size_t got = 0;
    if (!broken_) {
      // Read into a buffer made once: a poll that finds nothing new then costs a
      // read, not the clearing of a piece's worth of the tail.
      piece_.resize(kChunk);
      got = file.ReadAt(read_, piece_.data(), kChunk);
      tail_.insert(tail_.end(), piece_.begin(), piece_.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // Checked after the read: bytes read from a log that was since emptied or
    // rewritten show as kept bytes the file no longer holds, and are not taken.
    if (file.Replaced()) {
      StartOver();
      return Told(Kind::kReopen, "replaced: following the new file from its header");
    }
    const std::string record = index_ == 0 ? "its header" : "record " + std::to_string(index_);
    switch (Check(file)) {
      case Change::kSame:
        if (got == 0) return {};
        read_ += got;
        continue;
      case Change::kCutBack:
        tail_.resize(static_cast<std::size_t>(end_ - base_));
        read_ = end_;
        broken_ = false;
        if (!header_) continue;  // nothing was taken: the header is read anew
        return Told(Kind::kTell, "cut back to the end of " + record + ": what followed was not written whole");
      case Change::kEmptied: StartOver(); return Told(Kind::kTell, "emptied: following it again from its header");
      case Change::kRewritten:
        StartOver();
        return Told(Kind::kTell,
                    "replaced in place (" + record + " is not what it was): following the new log from its header");
    }
  }
}

FollowState::Change FollowState::Check(FollowedFile& file) {
  // The header first: a log emptied between two reads then shows as shorter, not other.
  if (last_ > 0) {
    const int header = HeaderHolds(file);
    if (header < 0) return Change::kEmptied;
    if (header == 0) return Change::kRewritten;
  }
  scratch_.resize(static_cast<std::size_t>(read_ - base_));
  const std::size_t got = file.ReadAt(base_, scratch_.data(), scratch_.size());
  const auto holds = [&](std::size_t from, std::size_t to) {
    return got >= to && std::equal(scratch_.begin() + static_cast<std::ptrdiff_t>(from),
                                   scratch_.begin() + static_cast<std::ptrdiff_t>(to),
                                   tail_.begin() + static_cast<std::ptrdiff_t>(from));
  };
  const std::size_t taken = static_cast<std::size_t>(end_ - base_);
  if (!holds(0, taken)) return got < taken ? Change::kEmptied : Change::kRewritten;
  return holds(taken, scratch_.size()) ? Change::kSame : Change::kCutBack;
}

FollowState::Step FollowState::Take() {
  if (!header_) {
    const std::size_t have = std::min(tail_.size(), sizeof kLogMagic);
    if (!std::equal(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(have), kLogMagic,
                    [](std::uint8_t b, char m) { return b == static_cast<std::uint8_t>(m); })) {
      // A file of another command's kind is named as every command names it.
      const std::string_view head(reinterpret_cast<const char*>(tail_.data()), tail_.size());
      if (const auto wrong = WrongKind(head, InputKind::kRecord, "a record log")) return Told(Kind::kUnusable, *wrong);
      return Told(Kind::kUnusable, "not a record log: it does not begin with QORDDLOG");
    }
    if (tail_.size() < kLogHeader) return {};
    const std::uint32_t version = *support::Load32(tail_, sizeof kLogMagic);
    if (version != kLogVersion)
      return Told(Kind::kUnusable, "a record log of version " + std::to_string(version) + "; this tool reads version " +
                                       std::to_string(kLogVersion));
    header_ = true;
    end_ = kLogHeader;
    return Told(Kind::kHeading, "");
  }
  const std::size_t at = static_cast<std::size_t>(end_ - base_);
  if (broken_ || tail_.size() - at < 4) return {};
  const std::uint32_t length = *support::Load32(tail_, at);
  if (length > kRecordMost) {
    // Nothing after it can be framed; a new run starts the log over.
    broken_ = true;
    return Told(Kind::kTell, "record " + std::to_string(index_ + 1) + " at offset " + std::to_string(end_) +
                                 ": claims " + std::to_string(length) +
                                 " bytes, more than a record can be; waiting for the log to start over");
  }
  if (tail_.size() - at - 4 < length) return {};
  Step s;
  s.kind = Kind::kRecord;
  s.index = ++index_;
  s.offset = end_;
  s.bytes = std::span<const std::uint8_t>(tail_).subspan(at + 4, length);
  last_ = end_;
  end_ += 4 + length;
  return s;
}

}  // namespace cli
