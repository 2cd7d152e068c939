#include "driver/strategy.h"

#include "driver/init.h"
#include "support/far_memory.h"

namespace driver {

namespace {

constexpr std::uint16_t kCommand = 2;
constexpr std::uint16_t kStatus = 3;
constexpr std::uint8_t kInit = 0;
constexpr std::uint16_t kUnknownCommand = 0x8103;  // error, done, code 3

}  // namespace

void StrategyEntry(kernel::Registers& regs) {
  const support::FarPtr packet{regs.bx, regs.es};
  const std::uint8_t command = support::FarByte(support::FarPtr{static_cast<std::uint16_t>(packet.offset + kCommand), packet.selector});
  // Only initialization is served so far; open, close and read come with the reading side.
  const std::uint16_t status = command == kInit ? Initialize(packet) : kUnknownCommand;
  support::StoreFarWord(support::FarPtr{static_cast<std::uint16_t>(packet.offset + kStatus), packet.selector}, status);
}

}  // namespace driver
