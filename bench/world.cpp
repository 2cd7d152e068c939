#include "world.h"

#include <cstdio>
#include <cstdlib>

#include "driver/module.h"
#include "platform/requests.h"
#include "qordd/report_entry.h"

namespace bench {

World::World(const platform::DriverImage& image) {
  auto booted = platform::Boot(machine, image);
  auto attached = machine.AttachDD(QORDD_DEVICE_NAME);
  if (!booted || !attached) {
    std::fputs("qordd_bench: the driver did not boot on the stand-in\n", stderr);
    std::abort();
  }
  driver = *booted;
  idc = *attached;
}

World::World() : World(driver::Module()) {}

}  // namespace bench
