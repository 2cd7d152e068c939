#pragma once
// Whether the one reading process has the device open.
#include <cstdint>

#include "support/data_segment.h"

namespace driver {

inline std::uint16_t& DeviceOpen() { return support::InDataSegment<std::uint16_t, support::layout::kDeviceOpen>(); }

}  // namespace driver
