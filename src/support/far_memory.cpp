#include "support/far_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu.h"
#include "support/data_segment.h"

namespace support {

namespace {

using platform::AccessKind;

std::uint8_t* Bytes(FarPtr p, std::uint32_t count, AccessKind kind) {
  return reinterpret_cast<std::uint8_t*>(platform::Access(p, count, kind));
}

// Bytes from p's offset to the 64 KB boundary where the next segment of a huge
// object begins.
std::uint32_t ToBoundary(FarPtr p) { return 0x10000u - p.offset; }

// One pointer's progress through a counted area: after each chunk, an offset that has
// wrapped to 0 moves on to the next segment of the huge object.
void Step(FarPtr& p, std::uint32_t chunk) {
  const std::uint32_t end = std::uint32_t{p.offset} + chunk;
  p.offset = static_cast<std::uint16_t>(end & 0xFFFF);
  if (end == 0x10000) p.selector = static_cast<std::uint16_t>(p.selector + HugeIncrement());
}

// The driver's own data segment passes the processor's checks (it is the driver's, at
// privilege 0), but no caller's block may lie in it: read, it would copy the record
// into itself or hand the driver's state to the reader; written, it would overwrite the
// handover words or the record. The probes, which only caller memory goes through,
// answer that none of it is reachable.
std::uint32_t Reach(FarPtr p, bool (*check)(std::uint16_t)) {
  if (InOwnData(p) || !check(p.selector)) return 0;
  const auto limit = platform::SegmentLimit(p.selector);
  if (!limit || p.offset > *limit) return 0;
  return std::uint32_t{*limit} - p.offset + 1;
}

}  // namespace

std::uint32_t ReachableLength(FarPtr p) { return Reach(p, platform::VerifyRead); }
std::uint32_t WritableLength(FarPtr p) { return Reach(p, platform::VerifyWrite); }

int TerminatedInReach(FarPtr p) {
  if (p.IsNull()) return 0;
  const std::uint32_t reach = ReachableLength(p);
  if (reach == 0) return 0;
  return std::memchr(Bytes(p, reach, AccessKind::Read), 0, reach) != nullptr ? 1 : 0;
}

std::uint16_t StringLength(FarPtr p) {
  const std::uint32_t look = std::min<std::uint32_t>(ReachableLength(p), 0xFFFF);
  if (look == 0) return 0;
  const std::uint8_t* s = Bytes(p, look, AccessKind::Read);
  const void* nul = std::memchr(s, 0, look);
  return static_cast<std::uint16_t>(nul ? static_cast<const std::uint8_t*>(nul) - s : look);
}

std::int32_t TerminatedLength(FarPtr p) {
  if (p.IsNull()) return -1;
  const std::uint32_t reach = ReachableLength(p);
  if (reach == 0) return -1;
  const std::uint8_t* s = Bytes(p, reach, AccessKind::Read);
  const void* nul = std::memchr(s, 0, reach);
  return nul ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - s) : -1;
}

FarPtr FarSearch(FarPtr p, std::uint8_t byte, std::uint16_t count) {
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = std::min(left, ToBoundary(p));
    const std::uint8_t* s = Bytes(p, chunk, AccessKind::Read);
    if (const void* hit = std::memchr(s, byte, chunk)) {
      return FarPtr{static_cast<std::uint16_t>(p.offset + (static_cast<const std::uint8_t*>(hit) - s)), p.selector};
    }
    Step(p, chunk);
    left -= chunk;
  }
  return kNullFar;
}

int FarCompare(FarPtr a, FarPtr b, std::uint16_t count) {
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = std::min({left, ToBoundary(a), ToBoundary(b)});
    const int c = std::memcmp(Bytes(a, chunk, AccessKind::Read), Bytes(b, chunk, AccessKind::Read), chunk);
    if (c != 0) return c < 0 ? -1 : 1;
    Step(a, chunk);
    Step(b, chunk);
    left -= chunk;
  }
  return 0;
}

FarPtr FarCopy(FarPtr destination, FarPtr source, std::uint16_t count) {
  FarPtr d = destination, s = source;
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = std::min({left, ToBoundary(d), ToBoundary(s)});
    std::memcpy(Bytes(d, chunk, AccessKind::Write), Bytes(s, chunk, AccessKind::Read), chunk);
    Step(d, chunk);
    Step(s, chunk);
    left -= chunk;
  }
  return destination;
}

FarPtr FarFill(FarPtr destination, std::uint8_t byte, std::uint16_t count) {
  FarPtr d = destination;
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = std::min(left, ToBoundary(d));
    std::memset(Bytes(d, chunk, AccessKind::Write), byte, chunk);
    Step(d, chunk);
    left -= chunk;
  }
  return destination;
}

void CopyFromFar(void* destination, FarPtr source, std::uint16_t count) {
  auto* d = static_cast<std::uint8_t*>(destination);
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = std::min(left, ToBoundary(source));
    std::memcpy(d, Bytes(source, chunk, AccessKind::Read), chunk);
    d += chunk;
    Step(source, chunk);
    left -= chunk;
  }
}

void CopyToFar(FarPtr destination, const void* source, std::uint16_t count) {
  const auto* s = static_cast<const std::uint8_t*>(source);
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = std::min(left, ToBoundary(destination));
    std::memcpy(Bytes(destination, chunk, AccessKind::Write), s, chunk);
    s += chunk;
    Step(destination, chunk);
    left -= chunk;
  }
}

void SwapCopy(FarPtr source, FarPtr destination, std::int16_t count) {
  if (count < 2) return;
  const int words = count / 2;
  for (int i = 0; i < words; ++i) {
    // 16-bit offset arithmetic, as the processor's string instructions step: the
    // offsets wrap within their segments, and each word is one access of both bytes.
    const FarPtr s{static_cast<std::uint16_t>(source.offset + 2 * i), source.selector};
    const FarPtr d{static_cast<std::uint16_t>(destination.offset + 2 * i), destination.selector};
    const std::uint16_t w = FarWord(s);
    StoreFarWord(d, static_cast<std::uint16_t>(w << 8 | w >> 8));
  }
}

// Each value is one access of all its bytes, so that one which does not lie wholly
// within its segment faults as the processor's would, rather than wrapping its
// offset to the start of the segment.
std::uint8_t FarByte(FarPtr p) { return *Bytes(p, 1, AccessKind::Read); }

std::uint16_t FarWord(FarPtr p) {
  const std::uint8_t* b = Bytes(p, 2, AccessKind::Read);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t FarLong(FarPtr p) {
  const std::uint8_t* b = Bytes(p, 4, AccessKind::Read);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

void StoreFarWord(FarPtr p, std::uint16_t value) {
  std::uint8_t* b = Bytes(p, 2, AccessKind::Write);
  b[0] = static_cast<std::uint8_t>(value & 0xFF);
  b[1] = static_cast<std::uint8_t>(value >> 8);
}

void StoreFarLong(FarPtr p, std::uint32_t value) {
  std::uint8_t* b = Bytes(p, 4, AccessKind::Write);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
}

}  // namespace support
