#pragma once
// The device helper services the stand-in serves: their function codes, and the
// contexts in which the kernel lets a driver call each of them.
#include <cstdint>

#include "os2/devhlp.h"

namespace platform {

// The function codes (DL) of the device helper services the stand-in serves.
namespace devhlp = os2::devhlp;

// Stops the machine, as the kernel stops the system, when the running thread calls the
// device helper service with function code `function` outside the contexts that allow
// it. Codes the stand-in does not serve pass: they are answered "not supported".
void RequireDevHlpContext(std::uint8_t function);

}  // namespace platform
