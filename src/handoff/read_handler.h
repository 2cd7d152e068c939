#pragma once
// The read handler: READ requests of the one reading process.
#include <cstdint>

#include "qordd/record.h"
#include "support/far_ptr.h"

namespace handoff {

// Delivers the ready record whole into the reader's buffer, first blocking until a
// probe is accepted when none is ready. `packetSlot` is the stack slot that holds the
// request packet's far address; its own far address is the event the read sleeps on.
// Answers the status word for the request: enum qordd_read_status.
std::uint16_t ReadHandler(support::FarPtr packetSlot);

}  // namespace handoff
