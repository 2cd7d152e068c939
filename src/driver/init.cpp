#include "driver/init.h"

#include "driver/device_state.h"
#include "handoff/handover_state.h"
#include "kernel/install.h"
#include "kernel/kernel_data.h"
#include "kernel/request_packet.h"
#include "kernel/services.h"
#include "os2/request_packet.h"
#include "support/far_memory.h"

namespace driver {

namespace {

using kernel::packet::Field;
namespace packet = kernel::packet;

std::uint16_t gInitCodeSelector = 0;  // fixup: patched by the loader

}  // namespace

std::uint16_t InitCodeSelector() { return gInitCodeSelector; }
std::uint16_t* InitCodeSelectorSlot() { return &gInitCodeSelector; }

std::uint16_t Initialize(support::FarPtr request) {
  const auto entry = support::FarPtr::FromLong(support::FarLong(Field(request, packet::kInitPointer)));
  kernel::InstallDevHlp(entry);
  support::CopyToFar(Field(request, packet::kUnits), "", 1);
  kernel::Data().globalInfo = kernel::FetchGlobalInfo();
  handoff::ResetHandover();
  DeviceOpen() = 0;
  support::StoreFarWord(Field(request, packet::kInitPointer), kResidentCodeEnd);
  support::StoreFarWord(Field(request, packet::kInitDataEnd), kResidentDataEnd);
  kernel::Lock(InitCodeSelector());
  return os2::status::kDone;
}

}  // namespace driver
