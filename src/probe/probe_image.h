#pragma once
// A probe as the stand-in runs it: the calling driver's memory as GDT segments, the
// report-entry call, the reader's buffer and the clock. The raw image form of a
// probe file says all of it directly; the structured form is laid out into one.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/far_ptr.h"
#include "probe/json_input.h"
#include "qordd/report_entry.h"

namespace cli {

enum class Access { Data, ReadOnly, Code, ExecOnly, System };

struct SegmentImage {
  std::uint16_t selector = 0;  // as the file gives it; its index names the slot
  std::uint16_t limit = 0;     // highest valid offset
  Access access = Access::Data;
  std::uint8_t dpl = 3;
  std::vector<std::uint8_t> data;  // from offset 0; zeros after it up to the limit
};

inline constexpr std::uint16_t kFirstCallerSelector = 0x0100;  // GDT slot 32
inline constexpr std::uint32_t kDefaultReadCount = 50000;

struct ProbeImage {
  std::optional<platform::DateTime> clock;  // frozen for the run; none: the host's, live
  std::vector<SegmentImage> segments;
  std::uint16_t function = QORDD_FUNCTION_SUBMIT_PROBE;
  std::uint32_t number = 0;
  platform::FarPtr probe;
  // The SubmitStatus: one the tool provides (no pointer given), or the pointer given.
  std::optional<platform::FarPtr> status;
  std::uint32_t readCount = kDefaultReadCount;
};

// The raw image form, from the root object of a probe file.
ProbeImage ParseRawImage(const Node& root);
// The optional "read" and "clock" fields that both forms share.
std::uint32_t ParseRead(const std::optional<Node>& read);

}  // namespace cli
