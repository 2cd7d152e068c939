#include "platform/descriptor.h"

#include <mutex>

namespace platform {

std::optional<std::uint16_t> DescriptorTable::AllocateRun(std::uint16_t count, std::uint16_t end) {
  if (count == 0) return std::nullopt;
  std::unique_lock<std::shared_mutex> lock(mutex_);
  std::uint16_t run = 0;
  for (std::uint32_t i = 1; i < end && i < kSlots; ++i) {
    run = slots_[i].InUse() ? 0 : static_cast<std::uint16_t>(run + 1);
    if (run == count) {
      const auto first = static_cast<std::uint16_t>(i + 1 - count);
      // Reserve the run at once so that a caller filling it in slot by slot cannot collide.
      for (std::uint16_t j = first; j <= i; ++j) slots_[j].type = SegmentType::System;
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
  return true;
}

void DescriptorTable::Set(std::uint16_t index, const Descriptor& d) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  slots_.at(index) = d;
}

void DescriptorTable::Free(std::uint16_t index) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  Descriptor& d = slots_.at(index);
  if (!d.InUse()) return;
  d = Descriptor{};
  --inUse_;
}

const Descriptor* DescriptorTable::Find(std::uint16_t index) const {
  if (index == 0 || index >= kSlots) return nullptr;
  const Descriptor& d = slots_[index];
  return d.InUse() ? &d : nullptr;
}

std::optional<Descriptor> DescriptorTable::CopyOf(std::uint16_t index) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const Descriptor* d = Find(index);
  return d ? std::optional<Descriptor>(*d) : std::nullopt;
}

namespace {

// At privilege level 0 the effective level is the selector's RPL.
bool PrivilegeAllows(const Descriptor& d, std::uint16_t selector) { return d.dpl >= SelectorRpl(selector); }

}  // namespace

bool ReadCheck(const Descriptor* d, std::uint16_t selector) {
  if (IsNullSelector(selector) || d == nullptr) return false;
  if (d->type == SegmentType::System || d->type == SegmentType::CodeExecuteOnly) return false;
  return PrivilegeAllows(*d, selector);
}

bool WriteCheck(const Descriptor* d, std::uint16_t selector) {
  if (IsNullSelector(selector) || d == nullptr) return false;
  if (d->type != SegmentType::DataReadWrite) return false;
  return PrivilegeAllows(*d, selector);
}

std::optional<std::uint16_t> LoadLimit(const Descriptor* d, std::uint16_t selector) {
  if (IsNullSelector(selector) || d == nullptr) return std::nullopt;
  if (!IsData(d->type) && !IsCode(d->type)) return std::nullopt;
  if (!PrivilegeAllows(*d, selector)) return std::nullopt;
  return d->limit;
}

}  // namespace platform
