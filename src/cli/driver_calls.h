#pragma once
// How the tool reaches the driver on the stand-in, from both ends: the report entry
// called as a calling driver calls it, the answer it leaves in the SubmitStatus, and
// the record a READ of the reading process delivered.
#include <cstdint>
#include <vector>

#include "platform/far_ptr.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "qordd/qordd.h"

namespace cli {

inline constexpr const char* kDevice = QORDD_DEVICE_NAME;

// One call of the report entry: function code, probe number, ProbeBlock, SubmitStatus.
platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc, std::uint16_t function, std::uint32_t number,
                                    platform::FarPtr probe, platform::FarPtr status);

// Word 1 of the SubmitStatus at `status`: the report entry's answer.
std::uint16_t SubmitAnswer(platform::Machine& machine, platform::FarPtr status);

// A READ that delivered a record: done, and no error.
bool ReadDelivered(const platform::ReadingProcess::ReadResult& read);
// The record a READ delivered into the reader's buffer; nothing for a READ that did not.
std::vector<std::uint8_t> DeliveredRecord(platform::ReadingProcess& reader,
                                          const platform::ReadingProcess::ReadResult& read);

}  // namespace cli
