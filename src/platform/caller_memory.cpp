#include "platform/caller_memory.h"

#include <algorithm>

#include "platform/internal.h"

namespace platform {

CallerMemory::CallerMemory(Machine& machine, SegmentRequest wanted)
    : machine_(machine),
      wanted_(wanted),
      selector_(machine.AllocSegment(wanted)),
      bytes_(machine.Bytes(selector_, wanted.ldt)) {
  if (selector_ == 0) Stop("no selector or memory left for caller memory");
}

CallerMemory::~CallerMemory() { machine_.FreeSegment(selector_, wanted_.ldt); }

FarPtr CallerMemory::Reserve(std::uint32_t count) {
  if (count > bytes_.size() - used_) Stop("caller memory segment is full");
  const FarPtr at{static_cast<std::uint16_t>(used_), selector_};
  used_ += count;
  return at;
}

FarPtr CallerMemory::Put(std::span<const std::uint8_t> bytes) {
  const FarPtr at = Reserve(static_cast<std::uint32_t>(bytes.size()));
  std::transform(bytes.begin(), bytes.end(), bytes_.begin() + at.offset, [](std::uint8_t b) { return std::byte{b}; });
  return at;
}

FarPtr CallerMemory::PutText(std::string_view text) {
  const FarPtr at = Reserve(static_cast<std::uint32_t>(text.size() + 1));
  std::transform(text.begin(), text.end(), bytes_.begin() + at.offset,
                 [](char c) { return std::byte{static_cast<std::uint8_t>(c)}; });
  return at;
}

FarPtr CallerMemory::PutAtEnd(std::span<const std::uint8_t> bytes) {
  const auto offset = static_cast<std::uint32_t>(bytes_.size() - bytes.size());
  std::transform(bytes.begin(), bytes.end(), bytes_.begin() + offset, [](std::uint8_t b) { return std::byte{b}; });
  return FarPtr{static_cast<std::uint16_t>(offset), selector_};
}

}  // namespace platform
