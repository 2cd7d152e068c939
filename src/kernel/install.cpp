#include "kernel/install.h"

#include "kernel/kernel_data.h"
#include "kernel/resident_code.h"
#include "kernel/services.h"
#include "os2/devhlp.h"
#include "support/far_memory.h"

namespace kernel {

namespace {
constexpr std::uint16_t kSlotMapping = 32;
}

void InstallDevHlp(support::FarPtr entry) {
  Data().devHlpEntry = entry;
  const std::uint32_t physical = VirtToPhys(DevHlpSlot(), Copy::Initialization);
  const support::FarPtr slot = PhysToUVirt(physical, kSlotMapping, Copy::Initialization);
  // The far pointer in one access, as it lies in the slot: offset word, then selector.
  support::StoreFarLong(slot, entry.AsLong());
  ReleaseUVirt(slot.selector);
}

support::FarPtr FetchGlobalInfo() {
  const support::FarPtr variable = GetDOSVar(os2::dos_var::kGlobalInfoSelector);
  return support::FarPtr{0, support::FarWord(variable)};
}

}  // namespace kernel
