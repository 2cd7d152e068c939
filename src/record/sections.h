#pragma once
// The sections of the record, each in a file of its own, in the order the formatter
// calls them. Each tests its block pointer and sets its own guards.
#include "support/far_ptr.h"

namespace record {

void ProductIdSection(support::FarPtr block);  // keys 1 to 7
void MessageSection(support::FarPtr block);    // 0x03xx
void ErrorSection(support::FarPtr block);      // 0x02xx
void AlertSection(support::FarPtr block);      // 0x0401 or 0x0406
void DataFlag(support::FarPtr block);          // 0x0500
void DataSection(support::FarPtr block);       // 0x07xx

}  // namespace record
