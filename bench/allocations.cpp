// The binary's global operator new and delete: malloc and free, with a count of the
// allocations made while counting is on.
#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::uint64_t> gCounts[3];
thread_local Where tWhere = Where::Elsewhere;

void Count() {
  if (gCounting.load(std::memory_order_relaxed))
    gCounts[static_cast<int>(tWhere)].fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
  Count();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count();
  const auto a = static_cast<std::size_t>(align);
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

WhereScope::WhereScope(Where w) : previous_(tWhere) { tWhere = w; }
WhereScope::~WhereScope() { tWhere = previous_; }

void StartCounting() {
  for (auto& c : gCounts) c.store(0);
  gCounting.store(true);
}

AllocationCounts StopCounting() {
  gCounting.store(false);
  return AllocationCounts{gCounts[static_cast<int>(Where::Driver)].load(),
                          gCounts[static_cast<int>(Where::StandInForDriver)].load(),
                          gCounts[static_cast<int>(Where::Elsewhere)].load()};
}

}  // namespace bench

void* operator new(std::size_t size) { return bench::Allocate(size); }
void* operator new[](std::size_t size) { return bench::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return bench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return bench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return bench::AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return bench::AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return bench::AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return bench::AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
