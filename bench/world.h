#pragma once
// A stand-in machine with the driver booted in it and the benchmark's thread bound to
// it as a calling driver's thread; a driver that does not boot ends the run.
#include "host/booted_machine.h"
#include "platform/loader.h"

namespace bench {

struct World : host::BootedMachine {
  explicit World(const platform::DriverImage& image);
  World();  // the driver's module as it is
};

}  // namespace bench
