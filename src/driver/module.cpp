#include "driver/module.h"

#include "driver/device_header.h"
#include "driver/init.h"
#include "driver/strategy.h"
#include "handoff/report_entry.h"
#include "kernel/module.h"

namespace driver {

namespace {
alignas(16) std::byte gInitCode[256];  // initialization's own code segment
}

kernel::DriverImage Module() {
  kernel::DriverImage image = kernel::ModuleImage(kDataImage, StrategyEntry, handoff::ReportEntry);
  image.initCode = gInitCode;
  image.fixups.push_back({kernel::FixupKind::InitCodeSelector, InitCodeSelectorSlot()});
  return image;
}

}  // namespace driver
