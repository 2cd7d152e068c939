#include "support/far_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cpu.h"
#include "support/byte_order.h"
#include "support/data_segment.h"
#include "support/far_access.h"
#include "support/far_chunks.h"
#include "support/reached.h"

namespace support {

namespace {

std::uint8_t* Bytes(FarPtr p, std::uint32_t count, AccessKind kind) { return ThroughEs(p, count, kind); }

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

int TerminatedInReach(FarPtr p) { return TerminatedLength(p) >= 0 ? 1 : 0; }

std::uint16_t StringLength(FarPtr p) {
  const Reached text = Probe(p);
  const std::optional<Reached> look = text.Sub(0, std::min<std::uint32_t>(text.Length(), 0xFFFF));
  if (!look) return 0;
  return static_cast<std::uint16_t>(look->Find(0).value_or(look->Length()));
}

std::int32_t TerminatedLength(FarPtr p) {
  if (p.IsNull()) return -1;
  const std::optional<std::uint32_t> nul = Probe(p).Find(0);
  return nul ? static_cast<std::int32_t>(*nul) : -1;
}

FarPtr FarSearch(FarPtr p, std::uint8_t byte, std::uint16_t count) {
  FarPtr found = kNullFar;
  ForEachChunk(
      count,
      [&](std::uint32_t chunk, FarPtr at) {
        const std::uint8_t* s = Bytes(at, chunk, AccessKind::Read);
        const void* hit = std::memchr(s, byte, chunk);
        if (hit == nullptr) return true;
        found = FarPtr{static_cast<std::uint16_t>(at.offset + (static_cast<const std::uint8_t*>(hit) - s)),
                       at.selector};
        return false;
      },
      p);
  return found;
}

int FarCompare(FarPtr a, FarPtr b, std::uint16_t count) {
  int order = 0;
  const SourceInDs ds;
  ForEachChunk(
      count,
      [&](std::uint32_t chunk, FarPtr x, FarPtr y) {
        const int c = std::memcmp(ds.Read(x, chunk), Bytes(y, chunk, AccessKind::Read), chunk);
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
        return order == 0;
      },
      a, b);
  return order;
}

FarPtr FarCopy(FarPtr destination, FarPtr source, std::uint16_t count) {
  const SourceInDs ds;
  ForEachChunk(
      count,
      [&ds](std::uint32_t chunk, FarPtr d, FarPtr s) {
        const std::uint8_t* from = ds.Read(s, chunk);
        std::memcpy(Bytes(d, chunk, AccessKind::Write), from, chunk);
      },
      destination, source);
  return destination;
}

FarPtr FarFill(FarPtr destination, std::uint8_t byte, std::uint16_t count) {
  ForEachChunk(
      count, [byte](std::uint32_t chunk, FarPtr d) { std::memset(Bytes(d, chunk, AccessKind::Write), byte, chunk); },
      destination);
  return destination;
}

void CopyFromFar(void* destination, FarPtr source, std::uint16_t count) {
  auto* d = static_cast<std::uint8_t*>(destination);
  ForEachChunk(
      count,
      [&d](std::uint32_t chunk, FarPtr s) {
        std::memcpy(d, Bytes(s, chunk, AccessKind::Read), chunk);
        d += chunk;
      },
      source);
}

void CopyToFar(FarPtr destination, const void* source, std::uint16_t count) {
  const auto* s = static_cast<const std::uint8_t*>(source);
  ForEachChunk(
      count,
      [&s](std::uint32_t chunk, FarPtr d) {
        std::memcpy(Bytes(d, chunk, AccessKind::Write), s, chunk);
        s += chunk;
      },
      destination);
}

void SwapCopy(FarPtr source, FarPtr destination, std::int16_t count) {
  if (count < 2) return;
  const int words = count / 2;
  const SourceInDs ds;
  for (int i = 0; i < words; ++i) {
    // 16-bit offset arithmetic, as the processor's string instructions step: the
    // offsets wrap within their segments, and each word is one access of both bytes.
    const FarPtr s{static_cast<std::uint16_t>(source.offset + 2 * i), source.selector};
    const FarPtr d{static_cast<std::uint16_t>(destination.offset + 2 * i), destination.selector};
    const std::uint16_t w = *Load16(std::span(ds.Read(s, 2), 2), 0);
    Store16(std::span(Bytes(d, 2, AccessKind::Write), 2), 0, w, kHighFirst);
  }
}

// Each value is one access of all its bytes, so that one which does not lie wholly
// within its segment faults as the processor's would, rather than wrapping its
// offset to the start of the segment; a long value then moves a word at a time
// (LoadValue, StoreValue).
std::uint8_t FarByte(FarPtr p) { return *Bytes(p, 1, AccessKind::Read); }
std::uint16_t FarWord(FarPtr p) { return *Load16(std::span(Bytes(p, 2, AccessKind::Read), 2), 0); }
std::uint32_t FarLong(FarPtr p) { return *Load32(LoadValue<4>(p, ThroughEs), 0); }
FarPtr FarPointer(FarPtr p) { return *LoadFar(LoadValue<4>(p, ThroughEs), 0); }

void StoreFarByte(FarPtr p, std::uint8_t value) { *Bytes(p, 1, AccessKind::Write) = value; }
void StoreFarWord(FarPtr p, std::uint16_t value) { Store16(std::span(Bytes(p, 2, AccessKind::Write), 2), 0, value); }
void StoreFarLong(FarPtr p, std::uint32_t value) {
  std::array<std::uint8_t, 4> v;
  Store32(v, 0, value);
  StoreValue(p, v, ThroughEs);
}

}  // namespace support
