#pragma once
// The probe formatter: one probe into the keyed record.
#include <cstdint>

#include "support/far_ptr.h"

namespace record {

// Called with an empty record; appends the header entries and every section in
// their fixed order. Always 0: faults in the caller's blocks become error entries.
std::uint32_t FormatProbe(support::FarPtr probeBlock, std::uint32_t probeNumber);

}  // namespace record
