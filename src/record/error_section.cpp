#include "record/sections.h"

namespace record {

// Error numbers, error text and error data: not yet written.
void ErrorSection(support::FarPtr) {}

}  // namespace record
