#pragma once
// A probe's blocks in segments of the calling driver's own, for as long as it lives.
#include <cstdint>
#include <vector>

#include "platform/far_ptr.h"
#include "platform/machine.h"
#include "probe/structured_probe.h"

namespace cli {

class PlacedProbe {
 public:
  PlacedProbe(platform::Machine& machine, const ProbeLayout& layout, platform::Claim claim = platform::Claim::Caller);
  ~PlacedProbe();
  PlacedProbe(const PlacedProbe&) = delete;
  PlacedProbe& operator=(const PlacedProbe&) = delete;

  // False when the stand-in had no room for one of its segments.
  bool Ok() const { return ok_; }
  platform::FarPtr Block() const { return block_; }

 private:
  platform::Machine& machine_;
  std::vector<std::uint16_t> selectors_;
  platform::FarPtr block_;
  bool ok_ = false;
};

}  // namespace cli
