#include "record/sections.h"

namespace record {

// Message text, number, inserts and further text: not yet written.
void MessageSection(support::FarPtr) {}

}  // namespace record
