#include "host/booted_machine.h"

#include "driver/module.h"
#include "platform/requests.h"
#include "qordd/report_entry.h"

namespace host {

const char* BootedMachine::Boot(bool initialize, const platform::DriverImage* image) {
  const auto loaded = platform::LoadDriver(machine, image ? *image : driver::Module());
  if (!loaded) return "the driver could not be loaded and initialized";
  driver = *loaded;
  if (initialize) {
    platform::RequestPacket init(machine, platform::request::kInit);
    if (platform::SendInit(machine, driver, init) != platform::request::kDone)
      return "the driver could not be loaded and initialized";
  }
  const auto attached = machine.AttachDD(QORDD_DEVICE_NAME);
  if (!attached) return "no device " QORDD_DEVICE_NAME " to attach to";
  idc = *attached;
  return nullptr;
}

}  // namespace host
