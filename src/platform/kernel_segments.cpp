// Segments handed to processes by DosAllocSeg and DosGiveSeg. Only these can be given
// or freed through the process services: a process's other segments (its stack, memory
// a test laid out for it) are not the services' to release.
#include "platform/dos_errors.h"
#include "platform/kernel_objects.h"
#include "platform/machine.h"
#include "platform/process_services.h"

namespace platform {

namespace {
constexpr std::uint16_t kKnownFlags = kSegGiveable | kSegGettable | kSegDiscardable;
}  // namespace

std::uint16_t KernelObjects::AllocSeg(const Cpu& caller, std::uint32_t size, std::uint16_t flags,
                                      std::uint16_t& selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (flags & ~kKnownFlags) return dos::kErrorInvalidParameter;
  // The stand-in never discards a segment, so it cannot honour a request to allow it.
  if (flags & kSegDiscardable) return dos::kErrorInvalidFunction;
  Process& p = *caller.process;
  const std::uint16_t sel = machine_.AllocSegment(
      {.size = size, .type = SegmentType::DataReadWrite, .dpl = 3, .rpl = 3, .ldt = &p});
  if (sel == 0) return dos::kErrorNotEnoughMemory;
  segments_[{p.Pid(), WithoutRpl(sel)}] = HeldSegment{
      .selector = sel, .physical = machine_.DescriptorOf(sel, &p)->physical, .giveable = (flags & kSegGiveable) != 0};
  selector = sel;
  return dos::kNoError;
}

std::uint16_t KernelObjects::GiveSeg(const Cpu& caller, std::uint16_t selector, std::uint16_t pid,
                                     std::uint16_t& recipient) {
  std::lock_guard<std::mutex> lock(mutex_);
  Process& from = *caller.process;
  auto held = segments_.find({from.Pid(), WithoutRpl(selector)});
  if (held == segments_.end() || !held->second.giveable) return dos::kErrorAccessDenied;
  Process* to = machine_.FindProcess(pid);
  if (to == nullptr || to == &machine_.KernelProcess()) return dos::kErrorInvalidProcId;

  // A process that holds the segment already keeps the selector it has.
  for (const auto& [key, s] : segments_) {
    if (key.first == pid && s.physical == held->second.physical) {
      recipient = s.selector;
      return dos::kNoError;
    }
  }
  const std::uint16_t sel = machine_.ShareSegment(selector, &from, *to);
  if (sel == 0) return dos::kErrorNotEnoughMemory;
  segments_[{pid, WithoutRpl(sel)}] = HeldSegment{.selector = sel, .physical = held->second.physical, .giveable = true};
  recipient = sel;
  return dos::kNoError;
}

std::uint16_t KernelObjects::FreeSeg(const Cpu& caller, std::uint16_t selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  Process& p = *caller.process;
  auto held = segments_.find({p.Pid(), WithoutRpl(selector)});
  if (held == segments_.end()) return dos::kErrorAccessDenied;
  machine_.FreeSegment(selector, &p);
  segments_.erase(held);
  return dos::kNoError;
}

}  // namespace platform
