#include "run/placed_probe.h"

#include <algorithm>

namespace cli {

PlacedProbe::PlacedProbe(platform::Machine& m, const ProbeLayout& layout, platform::Claim claim) : machine_(m) {
  for (const auto& bytes : layout.segments)
    selectors_.push_back(
        machine_.AllocSegment({.size = static_cast<std::uint32_t>(std::max<std::size_t>(bytes.size(), 1)),
                               .type = platform::SegmentType::DataReadWrite,
                               .dpl = 3,
                               .claim = claim}));
  ok_ = std::none_of(selectors_.begin(), selectors_.end(), [](std::uint16_t s) { return s == 0; });
  if (!ok_) return;
  const auto resolved = layout.Resolve(selectors_);
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const auto target = machine_.Bytes(selectors_[i]);
    std::transform(resolved[i].begin(), resolved[i].end(), target.begin(), [](std::uint8_t b) { return std::byte{b}; });
  }
  block_ = {layout.probeBlock.offset, selectors_[layout.probeBlock.segment]};
}

PlacedProbe::~PlacedProbe() {
  for (std::uint16_t s : selectors_)
    if (s != 0) machine_.FreeSegment(s);
}

}  // namespace cli
