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
    ServiceContexts{devhlp::kDevDone, "DevDone", Context::Task | Context::Interrupt},
    ServiceContexts{devhlp::kProcBlock, "ProcBlock", static_cast<unsigned>(Context::Task)},
    ServiceContexts{devhlp::kProcRun, "ProcRun", Context::Task | Context::Interrupt},
    ServiceContexts{devhlp::kLock, "Lock", Context::Task | Context::Init},
    ServiceContexts{devhlp::kVirtToPhys, "VirtToPhys", Context::Task | Context::Init},
    ServiceContexts{devhlp::kPhysToUVirt, "PhysToUVirt", Context::Task | Context::Init},
    ServiceContexts{devhlp::kGetDOSVar, "GetDOSVar", Context::Task | Context::Init | Context::Interrupt},
    ServiceContexts{devhlp::kAllocGDTSelector, "AllocGDTSelector", Context::Init | Context::Task},
};

}  // namespace

void RequireDevHlpContext(std::uint8_t function) {
  for (const ServiceContexts& s : kContexts) {
    if (s.function == function) return RequireContext(s.name, s.allowed);
  }
}

}  // namespace platform
