#pragma once
// Whether the one reading process has the device open.
#include <cstdint>

#include "support/data_segment.h"
#include "support/shared_word.h"

namespace driver {

inline support::SharedWord<std::uint16_t>& DeviceOpen() {
  return support::InDataSegment<support::SharedWord<std::uint16_t>, support::layout::kDeviceOpen>();
}

}  // namespace driver
