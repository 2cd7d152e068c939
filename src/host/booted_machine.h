#pragma once
// A fresh stand-in machine with the driver in it as the kernel starts it: loaded into a
// fresh, zeroed data segment, its INIT request sent, its report entry attached as a
// calling driver attaches it. The constructing thread is bound to the machine as the
// kernel's; what must be in place before the driver loads (segments a probe names by
// selector, the clock, the memory's size) is set up between construction and Boot.
#include "platform/loader.h"
#include "platform/machine.h"

namespace host {

class BootedMachine {
 public:
  BootedMachine() = default;
  BootedMachine(const BootedMachine&) = delete;
  BootedMachine& operator=(const BootedMachine&) = delete;

  // Loads `image` (the driver's module when not given), sends its INIT request unless
  // `initialize` is false, and attaches its report entry. Answers why not, as one
  // line, when it could not ("the driver could not be loaded and initialized", "no
  // device $QORDD$$ to attach to"); null when it was booted.
  const char* Boot(bool initialize = true, const platform::DriverImage* image = nullptr);

  platform::Machine machine;
  platform::Machine::Binding thread{machine, machine.KernelProcess()};
  platform::LoadedDriver driver{};
  platform::IdcAttachment idc{};
};

}  // namespace host
