#include "record/sections.h"

namespace record {

// Keys 1 to 6 (PI form) or 7 (PX form): not yet written.
void ProductIdSection(support::FarPtr) {}

}  // namespace record
