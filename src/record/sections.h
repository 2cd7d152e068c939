#pragma once
// The sections of the record, each in a file of its own, in the order the formatter
// calls them. Each tests its block pointer and sets its own guards.
#include "support/far_ptr.h"

namespace record {

void ProductIdSection(support::FarPtr block);  // QORDD_KEY_PRODUCT_*
void MessageSection(support::FarPtr block);    // QORDD_KEY_MESSAGE_*
void ErrorSection(support::FarPtr block);      // QORDD_KEY_ERROR_*
void AlertSection(support::FarPtr block);      // QORDD_KEY_EMPTY_ALERT or QORDD_KEY_ALERT_WORK_AREA
void DataFlag(support::FarPtr block);          // QORDD_KEY_DATA_FLAG
void DataSection(support::FarPtr block);       // QORDD_KEY_DATA_* and QORDD_KEY_ITEM_*
// The data block's flag and section one after the other, from one probe of the block.
void DataFlagAndSection(support::FarPtr block);

}  // namespace record
