#include "driver/init.h"

#include "driver/device_state.h"
#include "handoff/handover_state.h"
#include "kernel/install.h"
#include "kernel/kernel_data.h"
#include "kernel/services.h"
#include "support/far_memory.h"

namespace driver {

namespace {

constexpr std::uint16_t kDone = 0x0100;
constexpr std::uint16_t kUnits = 13;
constexpr std::uint16_t kDevHlpEntry = 14;  // in: the entry point; out: the end of the resident code
constexpr std::uint16_t kDataEnd = 16;

std::uint16_t gInitCodeSelector = 0;  // fixup: patched by the loader

support::FarPtr At(support::FarPtr packet, std::uint16_t offset) {
  return support::FarPtr{static_cast<std::uint16_t>(packet.offset + offset), packet.selector};
}

}  // namespace

std::uint16_t InitCodeSelector() { return gInitCodeSelector; }
std::uint16_t* InitCodeSelectorSlot() { return &gInitCodeSelector; }

std::uint16_t Initialize(support::FarPtr packet) {
  const support::FarPtr entry{support::FarWord(At(packet, kDevHlpEntry)),
                              support::FarWord(At(packet, kDevHlpEntry + 2))};
  kernel::InstallDevHlp(entry);
  support::CopyToFar(At(packet, kUnits), "", 1);
  kernel::Data().globalInfo = kernel::FetchGlobalInfo();
  handoff::ResetHandover();
  DeviceOpen() = 0;
  support::StoreFarWord(At(packet, kDevHlpEntry), kResidentCodeEnd);
  support::StoreFarWord(At(packet, kDataEnd), kResidentDataEnd);
  kernel::Lock(InitCodeSelector());
  return kDone;
}

}  // namespace driver
