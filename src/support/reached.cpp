#include "support/reached.h"

#include <cstring>

#include "support/far_access.h"

namespace support {

Reached Probe(FarPtr p) {
  const std::uint32_t reach = ReachableLength(p);
  if (reach != 0) platform::LoadSegment(SegmentRegister::Es, p.selector);
  return Reached(p, reach);
}

namespace block_reads {

// Each value is one access of all its bytes, as far_memory.cpp's are.
std::uint8_t ByteAt(FarPtr p) { return *ThroughBlockEs(p, 1, AccessKind::Read); }
std::uint16_t WordAt(FarPtr p) { return *Load16(std::span(ThroughBlockEs(p, 2, AccessKind::Read), 2), 0); }
std::uint32_t LongAt(FarPtr p) { return *Load32(std::span(ThroughBlockEs(p, 4, AccessKind::Read), 4), 0); }
FarPtr FarAt(FarPtr p) { return *LoadFar(std::span(ThroughBlockEs(p, 4, AccessKind::Read), 4), 0); }
void CopyAt(FarPtr p, void* to, std::uint32_t count) {
  std::memcpy(to, ThroughBlockEs(p, count, AccessKind::Read), count);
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
  if (length <= to.size()) std::memcpy(to.data(), s, length);
  return length;
}

void Reached::CopyWithin(std::uint32_t at, std::span<std::uint8_t> to) const {
  std::memcpy(to.data(), ThroughBlockEs(Address(at), static_cast<std::uint32_t>(to.size()), AccessKind::Read),
              to.size());
}

}  // namespace support
