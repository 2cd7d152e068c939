#include "support/far_ptr.h"

namespace support {

namespace {
std::uint16_t gHugeIncrement = 0;  // import: patched by the loader
}

std::uint16_t HugeIncrement() { return gHugeIncrement; }
std::uint16_t* HugeIncrementSlot() { return &gHugeIncrement; }

FarPtr Advance(FarPtr p, std::uint32_t n) {
  const std::uint32_t end = std::uint32_t{p.offset} + n;
  const auto segments = static_cast<std::uint16_t>(end >> 16);
  return FarPtr{static_cast<std::uint16_t>(end & 0xFFFF),
                static_cast<std::uint16_t>(p.selector + segments * HugeIncrement())};
}

}  // namespace support
