#include "platform/stack_use.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

#include "platform/machine.h"

namespace platform {

namespace {

constexpr std::uint64_t kPattern = 0x5AC3'5AC3'5AC3'5AC3ULL;
// Bytes left alone under the painting and scanning functions' own frames: both are
// leaves, with at most the 128-byte red zone below their stack pointer.
constexpr std::uintptr_t kOwnFrame = 512;
// Painted beyond a stack's size, so that a use past its end overwrites what is seen.
constexpr std::uint32_t kBeyond = 256;
// Kept clear of the host stack's end: its guard page and what a signal might push.
constexpr std::uintptr_t kHostReserve = 16384;

std::uintptr_t Address(const std::byte* p) { return reinterpret_cast<std::uintptr_t>(p); }

std::atomic<bool> gWholeDepth{false};

// Both run below every live frame, over bytes no sanitizer has a say in: uninstrumented,
// and word by word through a volatile pointer, so that no library call (an intercepted
// memset) runs deeper than they do.
[[gnu::noinline, gnu::no_sanitize_address, gnu::no_sanitize_thread]] void Paint(std::byte* floor, std::byte* top) {
  const std::uintptr_t here = Address(static_cast<std::byte*>(__builtin_frame_address(0))) - kOwnFrame;
  const std::uintptr_t end = std::min(Address(top), here) & ~std::uintptr_t{7};
  for (std::uintptr_t at = (Address(floor) + 7) & ~std::uintptr_t{7}; at < end; at += 8) {
    *reinterpret_cast<volatile std::uint64_t*>(at) = kPattern;
  }
}

// The lowest byte in [floor, top) that no longer holds the pattern; top when none.
[[gnu::noinline, gnu::no_sanitize_address, gnu::no_sanitize_thread]] std::byte* LowestOverwritten(std::byte* floor,
                                                                                                  std::byte* top) {
  for (std::uintptr_t at = (Address(floor) + 7) & ~std::uintptr_t{7}; at + 8 <= Address(top); at += 8) {
    const std::uint64_t v = *reinterpret_cast<const volatile std::uint64_t*>(at);
    if (v == kPattern) continue;
    // Little-endian: the word's lowest byte is its lowest address.
    int i = 0;
    while (((v >> (8 * i)) & 0xFF) == (kPattern & 0xFF)) ++i;
    return floor + (at + static_cast<std::uintptr_t>(i) - Address(floor));
  }
  return top;
}

}  // namespace

void MeasureStackDepth(bool whole) { gWholeDepth.store(whole, std::memory_order_relaxed); }
bool StackDepthMeasured() { return gWholeDepth.load(std::memory_order_relaxed); }

std::byte* HostStackEnd() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* low = nullptr;
  std::size_t size = 0;
  const int got = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (got != 0) return nullptr;
  return static_cast<std::byte*>(low) + kHostReserve;
}

StackMeasure::StackMeasure(Cpu& cpu, std::byte* top, std::uint32_t size)
    : cpu_(cpu), outer_(cpu.stackMeasure), top_(top), lowest_(top) {
  floor_ = top - size - kBeyond;
  if (cpu.hostStackEnd != nullptr) floor_ = std::max(floor_, cpu.hostStackEnd);
  painted_ = StackDepthMeasured() ? top_ : std::min(top_, floor_ + kBeyond);
  if (outer_ != nullptr) outer_->Pause();
  cpu.stackMeasure = this;
  Paint(floor_, painted_);
}

StackMeasure::~StackMeasure() {
  if (!finished_) Finish();
}

std::uint32_t StackMeasure::Finish() {
  if (!finished_) {
    finished_ = true;
    Pause();
    cpu_.stackMeasure = outer_;
    if (outer_ != nullptr) outer_->Resume();
  }
  return static_cast<std::uint32_t>(top_ - lowest_);
}

// Only what is painted tells: a byte overwritten there is the lowest used.
void StackMeasure::Pause() {
  std::byte* found = LowestOverwritten(floor_, painted_);
  if (found != painted_) lowest_ = std::min(lowest_, found);
}

// Below what this measurement had seen used, the inner one's bytes are painted again:
// a deeper use after it is this one's.
void StackMeasure::Resume() { Paint(floor_, std::min(lowest_, painted_)); }

}  // namespace platform
