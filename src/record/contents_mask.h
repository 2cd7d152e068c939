#pragma once
// The contents mask: which sections the probe brings, computed before any entry.
#include <cstdint>

#include "record/probe_block.h"
#include "support/reached.h"

namespace record {

std::uint32_t ContentsMask(const qordd_probe_block& probe);

// An alert block whose header is GA and nothing but zeros: the caller marks the alert
// as present but brings nothing for it. Fewer readable bytes than a header are never that.
bool IsEmptyAlertBlock(support::FarPtr block);
bool IsEmptyAlertBlock(const support::Reached& block);

}  // namespace record
