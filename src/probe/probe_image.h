#pragma once
// A probe as the stand-in runs it: the calling driver's memory as GDT segments, the
// report-entry call, the reader's buffer and the clock. The raw image form of a
// probe file says all of it directly; the structured form is laid out into one.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/far_ptr.h"
#include "probe/json_input.h"
#include "qordd/report_entry.h"

namespace cli {

enum class Access { Data, ReadOnly, Code, ExecOnly, System };

// A run of a segment's bytes from offset `at`: bytes given, or `count` bytes of `fill`.
struct SegmentPiece {
  std::uint32_t at = 0;
  std::vector<std::uint8_t> bytes;  // given; empty for a fill
  std::uint32_t count = 0;          // of a fill
  std::uint8_t fill = 0;

  std::size_t Size() const { return bytes.empty() ? count : bytes.size(); }
};

struct SegmentImage {
  std::uint16_t selector = 0;  // as the file gives it; its index names the slot
  std::uint16_t limit = 0;     // highest valid offset
  Access access = Access::Data;
  std::uint8_t dpl = 3;
  // What the file gives, in the order of their offsets, none sharing a byte; zeros
  // everywhere else up to the limit. A fill stays a run, so that an image holds about
  // what its file says and not 64 KB of each segment: the segments' memory is the
  // stand-in's, taken only when they are placed.
  std::vector<SegmentPiece> pieces;

  std::size_t End() const { return pieces.empty() ? 0 : pieces.back().at + pieces.back().Size(); }
  std::uint8_t At(std::size_t offset) const;        // 0 where nothing is given
  void LayInto(std::span<std::byte> zeroed) const;  // the pieces into memory of at least End() bytes
  std::vector<std::uint8_t> Bytes() const;          // from offset 0 to End()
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
