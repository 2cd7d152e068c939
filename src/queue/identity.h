#pragma once
// The calling process's and thread's ids, as unsigned 32-bit values with a high word of
// 0; 0 when the kernel will not say.
#include <cstdint>

namespace queue {

std::uint32_t OwnProcessId();
std::uint32_t OwnThreadId();

}  // namespace queue
