#include "record/sections.h"

namespace record {

// The data flag and the caller's data items: not yet written.
void DataFlag(support::FarPtr) {}
void DataSection(support::FarPtr) {}

}  // namespace record
