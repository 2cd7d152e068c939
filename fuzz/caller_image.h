#pragma once
// A fuzz input described as types: the calling driver's segments, fixups that write a
// segment's selector into another's bytes (so that pointers can name segments the
// fuzzer cannot know the selectors of), then what the target does with them.
//
//   u8  segment count (1 to 8)
//   per segment:
//     u8  flags: bits 0-2 access (data, readonly, code, execonly, system), bits 3-4 DPL,
//             bit 5 a huge object of two segments, bit 6 the bytes end at the limit
//     u16 limit of the (last) segment
//     u16 n, then n bytes of data (n cut to what the segment and the input hold)
//   u8  fixup count, per fixup: u8 segment, u16 offset, u8 target segment
//   the rest: read by the target (report entry: u16 function, u32 number, the probe block
//   and status pointers, u16 read count; a pointer is u8 segment (0xFF null, past the
//   segments a raw selector follows), u16 offset)
// Everything is read front to back, little-endian; past the end every value is 0, so
// that any input is a description and seeds can be written by hand.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/far_ptr.h"
#include "platform/machine.h"

namespace fuzzing {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | U8() << 8); }
  std::uint32_t U32() { return U16() | std::uint32_t{U16()} << 16; }
  // Up to n bytes, fewer when the input ends first.
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    const std::size_t take = n < size_ - at_ ? n : size_ - at_;
    const std::span<const std::uint8_t> b(data_ + at_, take);
    at_ += take;
    return b;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct CallerSegment {
  std::uint16_t selector;
  std::uint32_t size;
};

class CallerImage {
 public:
  // Builds the segments in the machine from the input.
  CallerImage(platform::Machine& machine, Input& input);
  ~CallerImage();
  CallerImage(const CallerImage&) = delete;
  CallerImage& operator=(const CallerImage&) = delete;

  // A far pointer from the input: into one of the segments, or a raw one.
  platform::FarPtr Pointer(Input& input) const;
  const std::vector<CallerSegment>& Segments() const { return segments_; }
  // Every segment's bytes, for comparing before and after.
  std::vector<std::vector<std::byte>> Snapshot() const;

 private:
  platform::Machine& machine_;
  std::vector<CallerSegment> segments_;  // huge objects contribute each of their segments
  std::vector<std::uint16_t> named_;     // the selector each described segment is named by
};

}  // namespace fuzzing
