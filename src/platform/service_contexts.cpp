#include "platform/service_contexts.h"

#include <array>

#include "platform/cpu.h"

namespace platform {

namespace {

struct ServiceContexts {
  std::uint8_t function;  // DL
  const char* name;
  unsigned allowed;
};

// Task time is the strategy routine's and an IDC call's; interrupt time is a hardware
// interrupt handler's; initialization is the INIT request's. Only what can sleep or
// must reach the current process's LDT is refused at interrupt time; what needs the
// current process is refused at initialization when the kernel gives none there.
constexpr std::array kContexts{
    ServiceContexts{0x01, "DevDone", Context::Task | Context::Interrupt},
    ServiceContexts{0x04, "ProcBlock", static_cast<unsigned>(Context::Task)},
    ServiceContexts{0x05, "ProcRun", Context::Task | Context::Interrupt},
    ServiceContexts{0x13, "Lock", Context::Task | Context::Init},
    ServiceContexts{0x16, "VirtToPhys", Context::Task | Context::Init},
    ServiceContexts{0x17, "PhysToUVirt", Context::Task | Context::Init},
    ServiceContexts{0x24, "GetDOSVar", Context::Task | Context::Init | Context::Interrupt},
    ServiceContexts{0x2D, "AllocGDTSelector", Context::Init | Context::Task},
};

}  // namespace

void RequireDevHlpContext(std::uint8_t function) {
  for (const ServiceContexts& s : kContexts) {
    if (s.function == function) return RequireContext(s.name, s.allowed);
  }
}

}  // namespace platform
