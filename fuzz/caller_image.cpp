#include "fuzz/caller_image.h"

#include <algorithm>

namespace fuzzing {

namespace {

platform::SegmentType TypeOf(std::uint8_t flags) {
  switch (flags & 7) {
    case 0: return platform::SegmentType::DataReadWrite;
    case 1: return platform::SegmentType::DataReadOnly;
    case 2: return platform::SegmentType::CodeExecuteRead;
    case 3: return platform::SegmentType::CodeExecuteOnly;
    default: return platform::SegmentType::System;
  }
}

}  // namespace

CallerImage::CallerImage(platform::Machine& machine, Input& input) : machine_(machine) {
  const int count = input.U8() % 8 + 1;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t flags = input.U8();
    const std::uint32_t size = std::uint32_t{input.U16()} + 1;
    const platform::SegmentRequest wanted{.size = size,
                                          .type = TypeOf(flags),
                                          .dpl = static_cast<std::uint8_t>((flags >> 3) & 3),
                                          .rpl = static_cast<std::uint8_t>((flags >> 3) & 3)};
    const bool huge = flags & 0x20;
    const std::uint16_t sel = huge ? machine.AllocHuge(2, size, wanted) : machine.AllocSegment(wanted);
    if (sel == 0) break;
    named_.push_back(sel);
    if (huge) {
      segments_.push_back({sel, 65536});
      segments_.push_back({static_cast<std::uint16_t>(sel + platform::Machine::kHugeIncrement), size});
    } else {
      segments_.push_back({sel, size});
    }
    // The data goes into the (first) segment, from its start or ending at its limit.
    const std::span<std::byte> bytes = machine.Bytes(sel);
    const std::span<const std::uint8_t> data = input.Bytes(std::min<std::size_t>(input.U16(), bytes.size()));
    const std::size_t at = (flags & 0x40) ? bytes.size() - data.size() : 0;
    std::transform(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   [](std::uint8_t b) { return std::byte{b}; });
  }
  const int fixups = input.U8() % 33;
  for (int i = 0; i < fixups && !named_.empty(); ++i) {
    const std::size_t seg = input.U8() % named_.size();
    const std::uint16_t offset = input.U16();
    const std::size_t target = input.U8() % named_.size();
    const std::span<std::byte> bytes = machine.Bytes(named_[seg]);
    if (std::size_t{offset} + 2 > bytes.size()) continue;
    bytes[offset] = std::byte{static_cast<std::uint8_t>(named_[target] & 0xFF)};
    bytes[offset + 1u] = std::byte{static_cast<std::uint8_t>(named_[target] >> 8)};
  }
}

CallerImage::~CallerImage() {
  for (const CallerSegment& s : segments_) machine_.FreeSegment(s.selector);
}

platform::FarPtr CallerImage::Pointer(Input& input) const {
  const std::uint8_t which = input.U8();
  const std::uint16_t offset = input.U16();
  if (which < named_.size()) return platform::FarPtr{offset, named_[which]};
  if (which == 0xFF) return platform::FarPtr{};
  return platform::FarPtr{offset, input.U16()};
}

std::vector<std::vector<std::byte>> CallerImage::Snapshot() const {
  std::vector<std::vector<std::byte>> all;
  for (const CallerSegment& s : segments_) {
    const std::span<std::byte> b = machine_.Bytes(s.selector);
    all.emplace_back(b.begin(), b.end());
  }
  return all;
}

}  // namespace fuzzing
