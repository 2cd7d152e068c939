#pragma once
// Physical memory: every segment's bytes lie in a block with a physical address.
// Addresses are deterministic: blocks are placed one after another from 1 MB up,
// each on a page boundary, with an unused page between neighbours.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace platform {

class PhysicalMemory {
 public:
  // A new zeroed block of `size` bytes (1 to 65536) owned by the machine.
  std::uint32_t Allocate(std::uint32_t size, std::byte** host);
  // A block over storage that someone else owns (a loaded module's segments).
  std::uint32_t Adopt(std::byte* host, std::uint32_t size);
  // One more holder of a block (a second selector over the same memory); the block goes
  // only when every holder has released it.
  void Retain(std::uint32_t base);
  void Release(std::uint32_t base);

  // Host bytes of [physical, physical + length), or null unless they lie inside one block.
  std::byte* HostAt(std::uint32_t physical, std::uint32_t length) const;
  std::size_t Blocks() const { return blocks_.size(); }

 private:
  struct Block {
    std::uint32_t size = 0;
    std::byte* host = nullptr;
    std::unique_ptr<std::byte[]> owned;
    unsigned holders = 1;
  };
  std::uint32_t Place(std::uint32_t size);

  std::map<std::uint32_t, Block> blocks_;
  std::uint32_t next_ = 0x00100000;
};

}  // namespace platform
