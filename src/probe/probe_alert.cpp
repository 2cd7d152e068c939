#include "probe/probe_alert.h"

#include <algorithm>
#include <cstring>

#include "qordd/probe_block.h"
#include "support/byte_order.h"

namespace cli {

namespace {

// `n` bytes at `at` in the image, as the segment lays them out (zeros past its data,
// up to its limit); false when they are not all within one segment.
bool ReadImage(const ProbeImage& image, platform::FarPtr at, std::uint8_t* to, std::size_t n) {
  const auto segment = std::find_if(image.segments.begin(), image.segments.end(),
                                    [&](const SegmentImage& s) { return s.selector == at.selector; });
  if (segment == image.segments.end() || std::size_t{at.offset} + n - 1 > segment->limit) return false;
  for (std::size_t i = 0; i < n; ++i) to[i] = segment->At(at.offset + i);
  return true;
}

}  // namespace

std::optional<qordd_alert_header> AlertHeaderOf(const ProbeImage& image) {
  std::uint8_t pointer[sizeof(qordd_far_ptr)];
  const platform::FarPtr alertAt{static_cast<std::uint16_t>(image.probe.offset + offsetof(qordd_probe_block, alert)),
                                 image.probe.selector};
  if (!ReadImage(image, alertAt, pointer, sizeof pointer)) return std::nullopt;
  const platform::FarPtr header = support::LoadFar(pointer);
  if (header.IsNull()) return std::nullopt;
  qordd_alert_header h;
  std::uint8_t bytes[sizeof h];
  if (!ReadImage(image, header, bytes, sizeof bytes)) return std::nullopt;
  std::memcpy(&h, bytes, sizeof h);
  return h;
}

}  // namespace cli
