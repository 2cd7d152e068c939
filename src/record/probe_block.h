#pragma once
// The calling driver's parameter block: six far pointers, 24 bytes.
#include <cstddef>
#include <cstdint>

#include "support/far_ptr.h"

namespace record {

struct ProbeBlock {
  support::FarPtr alert;      // AlertBlock (GA, IN or AP), may be null
  support::FarPtr message;    // MessageBlock (MG), may be null
  support::FarPtr data;       // DataBlock (DS), may be null
  support::FarPtr error;      // ErrorBlock (ER), may be null
  support::FarPtr probeText;  // NUL-terminated text, required
  support::FarPtr productId;  // ProductIdBlock (PI or PX), required
};
static_assert(sizeof(ProbeBlock) == 24);
static_assert(offsetof(ProbeBlock, alert) == 0 && offsetof(ProbeBlock, message) == 4);
static_assert(offsetof(ProbeBlock, data) == 8 && offsetof(ProbeBlock, error) == 12);
static_assert(offsetof(ProbeBlock, probeText) == 16 && offsetof(ProbeBlock, productId) == 20);

// The block as the formatter works with it. A pointer to fewer than 24 readable
// bytes gives a block of null pointers: nothing is read from it.
ProbeBlock ReadProbeBlock(support::FarPtr block);

}  // namespace record
