#pragma once
// The generic alert builder, as the alert section and the tools call it: one caller's
// alert block into the work area.
#include <cstdint>

#include "alert/work_area.h"
#include "support/far_ptr.h"
#include "support/reached.h"

namespace alert {

// 1 when the build ran to its end, 0 when it was abandoned; the work area holds what
// was built either way.
std::uint16_t BuildAlert(support::FarPtr block, AlertWorkArea& w);
// The same for a block already probed.
std::uint16_t BuildAlert(const support::Reached& block, AlertWorkArea& w);

// How many qualifiers a cause code point takes, from its high nibble: 0 to 3.
int QualifierCount(std::uint16_t codePoint);

}  // namespace alert
