#include "support/data_segment.h"

namespace support {

namespace {
alignas(16) std::byte gDataSegment[layout::kDataSegmentSize];
std::uint16_t gDataSelector = 0;  // fixup: patched by the loader
}  // namespace

std::byte* DataSegmentBytes() { return gDataSegment; }
std::uint16_t DataSelector() { return gDataSelector; }
std::uint16_t* DataSelectorSlot() { return &gDataSelector; }

}  // namespace support
