#pragma once
// Caller memory as a probe found it. Probe() asks once how far a far pointer reaches and
// answers a Reached: the pointer and its reach together. Every read of the caller's
// memory goes through one, and each refuses, by answering nothing or false, what lies
// beyond the reach, so that no read can stray from the probe that permits it.
//
// A block of a known layout T is probed once with ProbeFixed<T>(), which succeeds only
// when all of T is reachable; its fields are then read at offsets of T, checked at
// compile time, with no further probe. Reading beyond T means going back to Reach().
//
// The reach lies within one segment (a probe never reaches past the end of its
// segment), so no offset computed here wraps. The stand-in's protection fault stays
// behind it all: a read these let through and the processor would refuse still stops
// the machine.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "support/byte_order.h"
#include "support/far_memory.h"
#include "support/far_ptr.h"

namespace support {

template <typename T>
class Fixed;

namespace block_reads {
// The reads of a probed block, each one access through ES (support/far_access.h).
std::uint8_t ByteAt(FarPtr p);
std::uint16_t WordAt(FarPtr p);
std::uint32_t LongAt(FarPtr p);
FarPtr FarAt(FarPtr p);
void CopyAt(FarPtr p, void* to, std::uint32_t count);
}  // namespace block_reads

// The bytes of a block of layout T as they were copied out of the caller's memory, read
// at offsets of T, each checked at compile time against T's size.
template <typename T>
struct Snapshot {
  std::uint8_t bytes[sizeof(T)];

  template <std::size_t At>
  std::uint8_t Byte() const {
    static_assert(At < sizeof(T), "a byte beyond the block");
    return bytes[At];
  }
  template <std::size_t At>
  std::uint16_t Word(ByteOrder order = kLowFirst) const {
    return Load16<At>(bytes, order);
  }
  template <std::size_t At>
  FarPtr Far() const {
    return LoadFar<At>(bytes);
  }
  template <std::size_t At, std::size_t N>
  std::span<const std::uint8_t, N> Span() const {
    static_assert(At + N <= sizeof(T), "bytes beyond the block");
    return std::span<const std::uint8_t, N>(bytes + At, N);
  }
};

class Reached {
 public:
  FarPtr Pointer() const { return at_; }
  // Bytes readable from the pointer: 0 to 65536.
  std::uint32_t Length() const { return reach_; }
  bool Empty() const { return reach_ == 0; }
  // Whether count bytes from the pointer are readable.
  bool Covers(std::uint32_t count) const { return count <= reach_; }

  std::optional<std::uint8_t> Byte(std::uint32_t at) const {
    if (!Holds(at, 1)) return std::nullopt;
    return block_reads::ByteAt(Address(at));
  }
  std::optional<std::uint16_t> Word(std::uint32_t at) const {
    if (!Holds(at, 2)) return std::nullopt;
    return block_reads::WordAt(Address(at));
  }
  std::optional<std::uint32_t> Long(std::uint32_t at) const {
    if (!Holds(at, 4)) return std::nullopt;
    return block_reads::LongAt(Address(at));
  }
  std::optional<FarPtr> Far(std::uint32_t at) const {
    if (!Holds(at, 4)) return std::nullopt;
    return block_reads::FarAt(Address(at));
  }

  // Copies to.size() bytes from offset at into the driver's memory: all of them, or
  // none and false when they are not all reachable.
  bool CopyOut(std::uint32_t at, std::span<std::uint8_t> to) const {
    if (!Holds(at, to.size())) return false;
    if (!to.empty()) CopyWithin(at, to);
    return true;
  }

  // The offset of the first byte equal to `byte` at or after `from` within the reach.
  std::optional<std::uint32_t> Find(std::uint8_t byte, std::uint32_t from = 0) const;

  // The text at the pointer, its NUL included, in one access: its length (the NUL
  // counted), or nothing when no NUL lies within the reach. Copied into `to` only when
  // it fits there whole.
  std::optional<std::uint32_t> CopyText(std::span<std::uint8_t> to) const;

  // The count bytes from offset at, as a reach of their own; nothing unless they begin
  // at a reachable byte and all lie within this reach.
  std::optional<Reached> Sub(std::uint32_t at, std::uint32_t count) const {
    if (at >= reach_ || count > reach_ - at) return std::nullopt;
    return Reached(Address(at), count);
  }
  // Everything reachable from offset at on.
  std::optional<Reached> From(std::uint32_t at) const {
    if (at >= reach_) return std::nullopt;
    return Reached(Address(at), reach_ - at);
  }
  // The block of layout T at offset at, when all of it is reachable.
  template <typename T>
  std::optional<Fixed<T>> As(std::uint32_t at = 0) const;

 private:
  friend Reached Probe(FarPtr p);
  template <typename T>
  friend class Fixed;

  constexpr Reached(FarPtr at, std::uint32_t reach) : at_(at), reach_(reach) {}

  // Whether n bytes at offset at lie within the reach, computed so that it cannot wrap.
  constexpr bool Holds(std::uint64_t at, std::uint64_t n) const { return at <= reach_ && n <= reach_ - at; }
  // All of them lie within the reach, so within one segment: one access, of up to 65536 bytes.
  void CopyWithin(std::uint32_t at, std::span<std::uint8_t> to) const;
  // Only for offsets below the reach: the offset plus at stays within the segment.
  constexpr FarPtr Address(std::uint32_t at) const {
    return FarPtr{static_cast<std::uint16_t>(at_.offset + at), at_.selector};
  }

  FarPtr at_;
  std::uint32_t reach_;
};

// How far p reaches, with p: readable bytes to the end of its segment, none for memory
// that cannot be read or that is the driver's own (ReachableLength). A block that
// reaches anything has its selector loaded into ES, once, for its reads.
Reached Probe(FarPtr p);

// A block of layout T whose every byte a probe has found readable. T is a plain layout
// (trivially copyable, standard layout) whose size is the block's.
template <typename T>
class Fixed {
  static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);
  static_assert(sizeof(T) <= 0xFFFF, "a block lies within one segment and is copied with a 16-bit count");

 public:
  FarPtr Pointer() const { return reached_.Pointer(); }
  // The whole block, copied out once: as T, or as its bytes. It lies within one
  // segment, so the copy is one access.
  T Copy() const {
    T t;
    block_reads::CopyAt(Pointer(), &t, sizeof(T));
    return t;
  }
  Snapshot<T> Take() const {
    Snapshot<T> s;
    block_reads::CopyAt(Pointer(), s.bytes, sizeof(T));
    return s;
  }
  template <std::size_t At>
  std::uint8_t Byte() const {
    static_assert(At + 1 <= sizeof(T), "a byte beyond the block");
    return block_reads::ByteAt(reached_.Address(At));
  }
  template <std::size_t At>
  std::uint16_t Word() const {
    static_assert(At + 2 <= sizeof(T), "a word beyond the block");
    return block_reads::WordAt(reached_.Address(At));
  }
  template <std::size_t At>
  std::uint32_t Long() const {
    static_assert(At + 4 <= sizeof(T), "a long beyond the block");
    return block_reads::LongAt(reached_.Address(At));
  }
  template <std::size_t At>
  FarPtr Far() const {
    static_assert(At + 4 <= sizeof(T), "a far pointer beyond the block");
    return block_reads::FarAt(reached_.Address(At));
  }
  // What the probe found, which may reach beyond the block.
  const Reached& Reach() const { return reached_; }

 private:
  friend class Reached;
  explicit Fixed(const Reached& r) : reached_(r) {}
  Reached reached_;
};

template <typename T>
std::optional<Fixed<T>> Reached::As(std::uint32_t at) const {
  const std::optional<Reached> from = From(at);
  if (!from || !from->Covers(sizeof(T))) return std::nullopt;
  return Fixed<T>(*from);
}

// The block of layout T at p, probed once: nothing unless all sizeof(T) bytes are readable.
template <typename T>
std::optional<Fixed<T>> ProbeFixed(FarPtr p) {
  return Probe(p).As<T>();
}

}  // namespace support
