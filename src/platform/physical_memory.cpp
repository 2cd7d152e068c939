#include "platform/physical_memory.h"

#include <algorithm>

namespace platform {

namespace {

// Address space a block takes: its pages and the unused page after it.
std::uint64_t Span(std::uint32_t size) {
  return (std::uint64_t{size} + PhysicalMemory::kPage - 1) / PhysicalMemory::kPage * PhysicalMemory::kPage +
         PhysicalMemory::kPage;
}

}  // namespace

// First fit over the gaps between blocks, in address order. The arithmetic is 64-bit
// so that nothing wraps at 4 GB: a block that does not fit below the top is not placed.
std::uint32_t PhysicalMemory::Place(std::uint32_t size, Claim claim) const {
  const std::uint64_t end = claim == Claim::Kernel ? top_ : (top_ > kKernelReserve ? top_ - kKernelReserve : 0);
  const std::uint64_t span = Span(size);
  std::uint64_t candidate = kBottom;
  for (const auto& [base, block] : blocks_) {
    if (candidate + span <= base) break;
    candidate = std::max(candidate, base + Span(block.size));
  }
  return candidate + span <= end ? static_cast<std::uint32_t>(candidate) : 0;
}

std::uint32_t PhysicalMemory::Insert(Block b, Claim claim) {
  const std::uint32_t base = Place(b.size, claim);
  if (base == 0) return 0;
  blocks_.emplace(base, std::move(b));
  ++placements_;
  return base;
}

std::uint32_t PhysicalMemory::Allocate(std::uint32_t size, std::byte** host, Claim claim) {
  if (Place(size, claim) == 0) return 0;  // before the host memory is taken
  Block b;
  b.size = size;
  b.owned = std::make_unique<std::byte[]>(size);  // value-initialised: zeroed
  b.host = b.owned.get();
  *host = b.host;
  return Insert(std::move(b), claim);
}

std::uint32_t PhysicalMemory::Adopt(std::byte* host, std::uint32_t size, Claim claim) {
  Block b;
  b.size = size;
  b.host = host;
  return Insert(std::move(b), claim);
}

void PhysicalMemory::Retain(std::uint32_t base) {
  auto it = blocks_.find(base);
  if (it != blocks_.end()) ++it->second.holders;
}

void PhysicalMemory::Release(std::uint32_t base) {
  auto it = blocks_.find(base);
  if (it != blocks_.end() && --it->second.holders == 0) blocks_.erase(it);
}

std::byte* PhysicalMemory::HostAt(std::uint32_t physical, std::uint32_t length) const {
  auto it = blocks_.upper_bound(physical);
  if (it == blocks_.begin()) return nullptr;
  --it;
  const std::uint32_t delta = physical - it->first;
  if (delta >= it->second.size || length > it->second.size - delta) return nullptr;
  return it->second.host + delta;
}

}  // namespace platform
