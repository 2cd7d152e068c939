#include "platform/physical_memory.h"

namespace platform {

namespace {
constexpr std::uint32_t kPage = 0x1000;
}

std::uint32_t PhysicalMemory::Place(std::uint32_t size) {
  const std::uint32_t base = next_;
  next_ += (size + kPage - 1) / kPage * kPage + kPage;
  return base;
}

std::uint32_t PhysicalMemory::Allocate(std::uint32_t size, std::byte** host) {
  Block b;
  b.size = size;
  b.owned = std::make_unique<std::byte[]>(size);  // value-initialised: zeroed
  b.host = b.owned.get();
  *host = b.host;
  const std::uint32_t base = Place(size);
  blocks_.emplace(base, std::move(b));
  return base;
}

std::uint32_t PhysicalMemory::Adopt(std::byte* host, std::uint32_t size) {
  Block b;
  b.size = size;
  b.host = host;
  const std::uint32_t base = Place(size);
  blocks_.emplace(base, std::move(b));
  return base;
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
