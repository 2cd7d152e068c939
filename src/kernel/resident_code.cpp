#include "kernel/resident_code.h"

namespace kernel {

namespace {
alignas(16) std::byte gResidentCode[kResidentCodeSize];
std::uint16_t gCodeSelector = 0;  // fixup: patched by the loader
}  // namespace

std::span<std::byte> ResidentCode() { return gResidentCode; }
std::uint16_t CodeSelector() { return gCodeSelector; }
std::uint16_t* CodeSelectorSlot() { return &gCodeSelector; }

}  // namespace kernel
