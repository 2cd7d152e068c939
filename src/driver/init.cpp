#include "driver/init.h"

#include "driver/device_state.h"
#include "handoff/handover_state.h"
#include "kernel/install.h"
#include "kernel/kernel_data.h"
#include "kernel/request_packet.h"
#include "kernel/services.h"
#include "support/far_memory.h"

namespace driver {

namespace {

using kernel::packet::Field;
namespace packet = kernel::packet;

constexpr std::uint16_t kDone = 0x0100;

std::uint16_t gInitCodeSelector = 0;  // fixup: patched by the loader

}  // namespace

std::uint16_t InitCodeSelector() { return gInitCodeSelector; }
std::uint16_t* InitCodeSelectorSlot() { return &gInitCodeSelector; }

std::uint16_t Initialize(support::FarPtr request) {
  const auto entry = support::FarPtr::FromLong(support::FarLong(Field(request, packet::kDevHlp)));
  kernel::InstallDevHlp(entry);
  support::CopyToFar(Field(request, packet::kUnits), "", 1);
  kernel::Data().globalInfo = kernel::FetchGlobalInfo();
  handoff::ResetHandover();
  DeviceOpen() = 0;
  support::StoreFarWord(Field(request, packet::kDevHlp), kResidentCodeEnd);
  support::StoreFarWord(Field(request, packet::kDataEnd), kResidentDataEnd);
  kernel::Lock(InitCodeSelector());
  return kDone;
}

}  // namespace driver
