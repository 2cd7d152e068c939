#include "record/sections.h"

namespace record {

// The alert work area or the empty-alert marker: not yet written.
void AlertSection(support::FarPtr) {}

}  // namespace record
