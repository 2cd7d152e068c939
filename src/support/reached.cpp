#include "support/reached.h"

#include <cstring>

#include "support/far_access.h"
#include "support/far_chunks.h"

namespace support {

Reached Probe(FarPtr p) {
  const std::uint32_t reach = ReachableLength(p);
  if (reach != 0) platform::LoadSegment(SegmentRegister::Es, p.selector);
  return Reached(p, reach);
}

namespace block_reads {

// Each value is one access of all its bytes, as far_memory.cpp's are; a long value and
// a copy then move a word at a time while an interrupt could be taken (LoadValue,
// ForEachChunk).
std::uint8_t ByteAt(FarPtr p) { return *ThroughBlockEs(p, 1, AccessKind::Read); }
std::uint16_t WordAt(FarPtr p) { return *Load16(std::span(ThroughBlockEs(p, 2, AccessKind::Read), 2), 0); }
std::uint32_t LongAt(FarPtr p) { return *Load32(LoadValue<4>(p, ThroughBlockEs), 0); }
FarPtr FarAt(FarPtr p) { return *LoadFar(LoadValue<4>(p, ThroughBlockEs), 0); }
void CopyAt(FarPtr p, void* to, std::uint32_t count) {
  auto* d = static_cast<std::uint8_t*>(to);
  // Within the block's segment: a probe's reach never passes its end.
  ForEachChunk(
      count,
      [&d](std::uint32_t chunk, FarPtr s) {
        std::memcpy(d, ThroughBlockEs(s, chunk, AccessKind::Read), chunk);
        d += chunk;
      },
      p);
}

}  // namespace block_reads

std::optional<std::uint32_t> Reached::Find(std::uint8_t byte, std::uint32_t from) const {
  if (from >= reach_) return std::nullopt;
  const std::uint32_t look = reach_ - from;
  const std::uint8_t* s = ThroughBlockEs(Address(from), look, AccessKind::Read);
  const void* hit = std::memchr(s, byte, look);
  if (hit == nullptr) return std::nullopt;
  return from + static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - s);
}

std::optional<std::uint32_t> Reached::CopyText(std::span<std::uint8_t> to) const {
  if (reach_ == 0) return std::nullopt;
  const std::uint8_t* s = ThroughBlockEs(at_, reach_, AccessKind::Read);
  const void* hit = std::memchr(s, 0, reach_);
  if (hit == nullptr) return std::nullopt;
  const auto length = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - s) + 1;
  if (length <= to.size()) block_reads::CopyAt(at_, to.data(), length);
  return length;
}

void Reached::CopyWithin(std::uint32_t at, std::span<std::uint8_t> to) const {
  block_reads::CopyAt(Address(at), to.data(), static_cast<std::uint32_t>(to.size()));
}

}  // namespace support
