#pragma once
// The read handler: READ requests of the one reading process.
#include <cstdint>

#include "support/far_ptr.h"

namespace handoff {

namespace read_status {
inline constexpr std::uint16_t kDone = 0x0100;
inline constexpr std::uint16_t kShortBuffer = 0x8113;   // error, done, code 0x13
inline constexpr std::uint16_t kMappingFailed = 0x810C;  // error, done, code 0x0C
}  // namespace read_status

// Delivers the ready record whole into the reader's buffer, first blocking until a
// probe is accepted when none is ready. `packetSlot` is the stack slot that holds the
// request packet's far address; its own far address is the event the read sleeps on.
// Answers the status word for the request.
std::uint16_t ReadHandler(support::FarPtr packetSlot);

}  // namespace handoff
