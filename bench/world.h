#pragma once
// A stand-in machine with the driver booted in it and the benchmark's thread bound to
// it as a calling driver's thread.
#include "platform/loader.h"
#include "platform/machine.h"

namespace bench {

struct World {
  explicit World(const platform::DriverImage& image);
  World();  // the driver's module as it is

  platform::Machine machine;
  platform::Machine::Binding self{machine, machine.KernelProcess()};
  platform::LoadedDriver driver;
  platform::IdcAttachment idc{};
};

}  // namespace bench
