#include "record/contents_mask.h"

#include "support/far_memory.h"

namespace record {

namespace {

constexpr std::uint16_t kEmptyAlertSize = 25;
constexpr std::uint8_t kEmptyAlert[kEmptyAlertSize] = {'G', 'A'};

bool BeginsWithDS(support::FarPtr block) {
  if (support::ReachableLength(block) < 2) return false;
  return support::FarByte(block) == 'D' && support::FarByte(support::Advance(block, 1)) == 'S';
}

}  // namespace

bool IsEmptyAlertBlock(support::FarPtr block) {
  if (support::ReachableLength(block) < kEmptyAlertSize) return false;
  std::uint8_t head[kEmptyAlertSize];
  support::CopyFromFar(head, block, kEmptyAlertSize);
  for (std::uint16_t i = 0; i < kEmptyAlertSize; ++i)
    if (head[i] != kEmptyAlert[i]) return false;
  return true;
}

std::uint32_t ContentsMask(const ProbeBlock& probe) {
  std::uint32_t m = mask::kAlways;
  if (!probe.message.IsNull()) m |= mask::kMessage;
  if (!probe.error.IsNull()) m |= mask::kError;
  if (!probe.alert.IsNull()) {
    m |= mask::kAlert;
    if (IsEmptyAlertBlock(probe.alert)) m |= mask::kEmptyAlert;
  }
  if (!probe.data.IsNull() && BeginsWithDS(probe.data)) m |= mask::kData;
  return m;
}

}  // namespace record
