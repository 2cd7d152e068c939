#include "platform/descriptor.h"

#include <mutex>

namespace platform {

std::uint64_t DescriptorTable::NextGeneration() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::optional<std::uint16_t> DescriptorTable::AllocateRun(std::uint16_t count, std::uint16_t end) {
  if (count == 0) return std::nullopt;
  std::unique_lock<std::shared_mutex> lock(mutex_);
  std::uint16_t run = 0;
  for (std::uint32_t i = 1; i < end && i < kSlots; ++i) {
    run = slots_[i].InUse() ? 0 : static_cast<std::uint16_t>(run + 1);
    if (run == count) {
      const auto first = static_cast<std::uint16_t>(i + 1 - count);
      // Reserve the run at once so that a caller filling it in slot by slot cannot collide.
      for (std::uint16_t j = first; j <= i; ++j) {
        slots_[j].type = SegmentType::System;
        Changed(j);
      }
      inUse_ = static_cast<std::uint16_t>(inUse_ + count);
      return first;
    }
  }
  return std::nullopt;
}

bool DescriptorTable::Claim(std::uint16_t index) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  if (index == 0 || index >= kSlots || slots_[index].InUse()) return false;
  slots_[index].type = SegmentType::System;
  ++inUse_;
  Changed(index);
  return true;
}

void DescriptorTable::Set(std::uint16_t index, const Descriptor& d) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  slots_.at(index) = d;
  Changed(index);
}

void DescriptorTable::Free(std::uint16_t index) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  Descriptor& d = slots_.at(index);
  if (!d.InUse()) return;
  d = Descriptor{};
  --inUse_;
  Changed(index);
}

const Descriptor* DescriptorTable::Find(std::uint16_t index) const {
  if (index == 0 || index >= kSlots) return nullptr;
  const Descriptor& d = slots_[index];
  return d.InUse() ? &d : nullptr;
}

bool DescriptorTable::ChangedSince(std::uint16_t index, std::uint64_t generation) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return index >= kSlots || changedAt_[index] > generation;
}

std::optional<Descriptor> DescriptorTable::CopyOf(std::uint16_t index, std::uint64_t& generation) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  generation = Generation();
  const Descriptor* d = Find(index);
  return d ? std::optional<Descriptor>(*d) : std::nullopt;
}

}  // namespace platform
