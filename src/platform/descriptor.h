#pragma once
// Segment descriptors, selectors and the descriptor tables (one GDT, one LDT per process).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace platform {

enum class SegmentType : std::uint8_t {
  Empty,  // free slot
  DataReadWrite,
  DataReadOnly,
  CodeExecuteRead,
  CodeExecuteOnly,
  System,  // LDT, task state and gate descriptors: never data
};

constexpr bool IsData(SegmentType t) { return t == SegmentType::DataReadWrite || t == SegmentType::DataReadOnly; }
constexpr bool IsCode(SegmentType t) { return t == SegmentType::CodeExecuteRead || t == SegmentType::CodeExecuteOnly; }

struct Descriptor {
  SegmentType type = SegmentType::Empty;
  std::uint8_t dpl = 0;
  std::uint16_t limit = 0;     // highest valid offset
  std::byte* base = nullptr;   // host storage of offset 0
  std::uint32_t physical = 0;  // physical address of offset 0
  bool ownsMemory = false;     // freeing the segment releases its physical block

  bool InUse() const { return type != SegmentType::Empty; }
  // Bytes from offset 0 to the limit: 65536 for a limit of 0xFFFF, never 0.
  std::uint32_t Size() const { return std::uint32_t{limit} + 1; }
};

enum class Table : std::uint8_t { Gdt = 0, Ldt = 1 };

// A selector: the slot's index, the table bit, and the requested privilege level (RPL)
// in the low two bits.
inline constexpr std::uint16_t kRplMask = 0x0003;
constexpr std::uint16_t MakeSelector(std::uint16_t index, Table table, std::uint8_t rpl) {
  return static_cast<std::uint16_t>(index << 3 | static_cast<unsigned>(table) << 2 | (rpl & kRplMask));
}
constexpr std::uint16_t SelectorIndex(std::uint16_t selector) { return selector >> 3; }
constexpr Table SelectorTable(std::uint16_t selector) { return (selector & 4) ? Table::Ldt : Table::Gdt; }
constexpr std::uint8_t SelectorRpl(std::uint16_t selector) { return selector & kRplMask; }
// The same segment's selector with RPL 0: what names the slot, whatever the RPL asked.
constexpr std::uint16_t WithoutRpl(std::uint16_t selector) { return static_cast<std::uint16_t>(selector & ~kRplMask); }
// The null selector: index 0 of the GDT, whatever its RPL.
constexpr bool IsNullSelector(std::uint16_t selector) { return WithoutRpl(selector) == 0; }

// A table of 8192 slots; slot 0 is never handed out, so 8191 selectors can be in use.
//
// Every change is made under the kernel lock and under the table's own lock. A thread
// that holds the kernel lock reads the table as it is (Find); a thread outside the
// kernel, a process's own code, reads a copy taken under the table's lock (CopyOf), so
// that its lookups never race a segment being installed or freed by another thread.
//
// Every change also moves the table to a new generation, one no table of any machine
// has had before: a copy taken at a generation still equal to the table's is the slot
// as it is, and a processor's descriptor cache holds nothing older than that.
class DescriptorTable {
 public:
  static constexpr std::uint16_t kSlots = 8192;

  DescriptorTable() : slots_(kSlots), changedAt_(kSlots), generation_(NextGeneration()) {}

  // The first run of `count` consecutive free slots below `end`; its first index, or
  // nothing when there is none.
  std::optional<std::uint16_t> AllocateRun(std::uint16_t count, std::uint16_t end = kSlots);
  // Takes one slot of the caller's choosing, reserved as AllocateRun reserves; false
  // when it is slot 0, beyond the table or in use.
  bool Claim(std::uint16_t index);
  // Fills a slot that AllocateRun or Claim reserved.
  void Set(std::uint16_t index, const Descriptor& d);
  void Free(std::uint16_t index);

  // Null unless in use. For a caller holding the kernel lock, or a table at rest.
  const Descriptor* Find(std::uint16_t index) const;
  // The same slot, copied under the table's lock, with the generation the copy was
  // taken at: for a caller outside the kernel.
  std::optional<Descriptor> CopyOf(std::uint16_t index, std::uint64_t& generation) const;
  std::uint16_t InUse() const { return inUse_; }
  std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
  // Whether the slot has been reserved, filled or freed since the table was at
  // `generation`: what a segment register loaded then must not be used after.
  bool ChangedSince(std::uint16_t index, std::uint64_t generation) const;

 private:
  static std::uint64_t NextGeneration();
  // With the table's lock held for writing, after each change to a slot: the table's
  // new generation, which the slot keeps as the one it last changed at.
  void Changed(std::uint16_t index) {
    const std::uint64_t g = NextGeneration();
    changedAt_[index] = g;
    generation_.store(g, std::memory_order_release);
  }

  mutable std::shared_mutex mutex_;
  std::vector<Descriptor> slots_;
  std::vector<std::uint64_t> changedAt_;  // by slot: the generation of its last change
  std::uint16_t inUse_ = 0;
  std::atomic<std::uint64_t> generation_;
};

// The processor's checks at privilege level 0, on a descriptor already looked up
// (null when the selector is null, beyond the table or names an empty slot).
// They never fault; they answer. At privilege level 0 the effective level is the
// selector's RPL.
inline bool PrivilegeAllows(const Descriptor& d, std::uint16_t selector) { return d.dpl >= SelectorRpl(selector); }

// As VERR.
inline bool ReadCheck(const Descriptor* d, std::uint16_t selector) {
  if (IsNullSelector(selector) || d == nullptr) return false;
  if (d->type == SegmentType::System || d->type == SegmentType::CodeExecuteOnly) return false;
  return PrivilegeAllows(*d, selector);
}

// As VERW.
inline bool WriteCheck(const Descriptor* d, std::uint16_t selector) {
  if (IsNullSelector(selector) || d == nullptr) return false;
  if (d->type != SegmentType::DataReadWrite) return false;
  return PrivilegeAllows(*d, selector);
}

// As LSL: the limit, or none (the zero flag clear) when the selector names no segment
// whose limit it may load.
inline std::optional<std::uint16_t> LoadLimit(const Descriptor* d, std::uint16_t selector) {
  if (IsNullSelector(selector) || d == nullptr) return std::nullopt;
  if (!IsData(d->type) && !IsCode(d->type)) return std::nullopt;
  if (!PrivilegeAllows(*d, selector)) return std::nullopt;
  return d->limit;
}

// The same on a copy of a descriptor (none for a selector that names none).
inline bool ReadCheck(const std::optional<Descriptor>& d, std::uint16_t selector) {
  return ReadCheck(d ? &*d : nullptr, selector);
}
inline bool WriteCheck(const std::optional<Descriptor>& d, std::uint16_t selector) {
  return WriteCheck(d ? &*d : nullptr, selector);
}
inline std::optional<std::uint16_t> LoadLimit(const std::optional<Descriptor>& d, std::uint16_t selector) {
  return LoadLimit(d ? &*d : nullptr, selector);
}

}  // namespace platform
