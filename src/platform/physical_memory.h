#pragma once
// Physical memory: every segment's bytes lie in a block with a physical address.
// Addresses are deterministic: a block goes into the lowest gap of the 32-bit space
// that holds it, from 1 MB up, on a page boundary, with an unused page after it; a
// freed block's space is used again. When no gap holds a block, placement fails and
// answers 0, which is never a block's address.
//
// The last kKernelReserve bytes below the top are kept back for the kernel's own
// blocks (request packets, thread stacks), so that callers who use up memory cannot
// take from the kernel what it needs to go on serving them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace platform {

// Who a block is for: only the kernel's own may use the reserve.
enum class Claim : std::uint8_t { Caller, Kernel };

class PhysicalMemory {
 public:
  static constexpr std::uint32_t kBottom = 0x00100000;  // 1 MB: below it lies the real-mode world
  static constexpr std::uint64_t kTop = 0x100000000;    // the whole 32-bit space
  static constexpr std::uint32_t kKernelReserve = 0x00100000;
  static constexpr std::uint32_t kPage = 0x1000;

  // A new zeroed block of `size` bytes (1 to 65536) owned by the machine; 0 when none fits.
  std::uint32_t Allocate(std::uint32_t size, std::byte** host, Claim claim = Claim::Caller);
  // A block over storage that someone else owns (a loaded module's segments); 0 when none fits.
  std::uint32_t Adopt(std::byte* host, std::uint32_t size, Claim claim = Claim::Caller);
  // One more holder of a block (a second selector over the same memory); the block goes
  // only when every holder has released it.
  void Retain(std::uint32_t base);
  void Release(std::uint32_t base);

  // Host bytes of [physical, physical + length), or null unless they lie inside one block.
  std::byte* HostAt(std::uint32_t physical, std::uint32_t length) const;
  std::size_t Blocks() const { return blocks_.size(); }
  // Blocks placed since the machine began, freed ones included.
  std::uint64_t Placements() const { return placements_; }

  // A smaller machine: placements from now on end at or below `top` (page-aligned, above
  // kBottom); blocks already placed above it stay where they are.
  void SetTop(std::uint64_t top) { top_ = top; }
  std::uint64_t Top() const { return top_; }

 private:
  struct Block {
    std::uint32_t size = 0;
    std::byte* host = nullptr;
    std::unique_ptr<std::byte[]> owned;
    unsigned holders = 1;
  };
  // The lowest free base for a block of `size` bytes, or 0.
  std::uint32_t Place(std::uint32_t size, Claim claim) const;
  std::uint32_t Insert(Block b, Claim claim);

  std::map<std::uint32_t, Block> blocks_;
  std::uint64_t top_ = kTop;
  std::uint64_t placements_ = 0;
};

}  // namespace platform
