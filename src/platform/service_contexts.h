#pragma once
// The contexts in which the kernel lets a driver call each device helper service.
#include <cstdint>

namespace platform {

// Stops the machine, as the kernel stops the system, when the running thread calls the
// device helper service with function code `function` outside the contexts that allow
// it. Codes the stand-in does not serve pass: they are answered "not supported".
void RequireDevHlpContext(std::uint8_t function);

}  // namespace platform
