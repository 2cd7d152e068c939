#pragma once
// The one walk of a counted area of far memory: chunk by chunk, each chunk lying within
// one segment of every pointer involved, so that each chunk is one access of the
// processor's and no offset arithmetic inside a chunk can wrap. While an interrupt could
// be taken, a chunk is also no longer than what the processor moves between two
// interrupt windows (platform::WindowSpan): a long copy is interruptible at every word.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/cpu.h"
#include "support/far_ptr.h"

namespace support {

// What a pointer does when a chunk has taken it to the end of its segment.
enum class AtSegmentEnd {
  NextHugeSegment,  // on into the next segment of a huge object, offset 0
  Wrap,             // back to offset 0 of the same segment, as 16-bit string instructions go
};

namespace chunks_detail {

// Bytes from p's offset to the 64 KB boundary.
constexpr std::uint32_t ToBoundary(FarPtr p) { return 0x10000u - p.offset; }

template <AtSegmentEnd End>
inline void StepPast(FarPtr& p, std::uint32_t chunk) {
  const std::uint32_t end = std::uint32_t{p.offset} + chunk;
  p.offset = static_cast<std::uint16_t>(end & 0xFFFF);
  if constexpr (End == AtSegmentEnd::NextHugeSegment) {
    if (end == 0x10000) p.selector = static_cast<std::uint16_t>(p.selector + HugeIncrement());
  }
}

}  // namespace chunks_detail

// Runs visit(chunk, at...) for count bytes at the pointers `at`, where `at` are the
// pointers at which the chunk begins and chunk is no longer than what is left of the
// count nor than the bytes left in any of their segments. visit may answer false to stop
// the walk early. Answers false when it was stopped, true when it went through all count
// bytes (a count of 0 visits nothing).
template <AtSegmentEnd End = AtSegmentEnd::NextHugeSegment, typename Visit, typename... Ptr>
bool ForEachChunk(std::uint32_t count, Visit&& visit, Ptr... at) {
  static_assert(sizeof...(Ptr) > 0 && (std::is_same_v<Ptr, FarPtr> && ...));
  std::uint32_t left = count;
  while (left > 0) {
    const std::uint32_t chunk = platform::WindowSpan(std::min({left, chunks_detail::ToBoundary(at)...}));
    if constexpr (std::is_void_v<std::invoke_result_t<Visit&, std::uint32_t, Ptr...>>) {
      visit(chunk, at...);
    } else {
      if (!visit(chunk, at...)) return false;
    }
    (chunks_detail::StepPast<End>(at, chunk), ...);
    left -= chunk;
  }
  return true;
}

}  // namespace support
