#pragma once
// The driver on the stand-in reached from both ends: the report entry called as a
// calling driver calls it, with its seven words, the answer it leaves in the
// SubmitStatus, and the record a READ of the reading process delivered.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/far_ptr.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "qordd/qordd.h"

namespace host {

inline constexpr const char* kDevice = QORDD_DEVICE_NAME;

// A far pointer of the stand-in as the interface's calling drivers write it.
inline qordd_far_ptr FarOf(platform::FarPtr p) { return qordd_far(p.selector, p.offset); }

// The seven words of a call of the report entry, in the order they are pushed: function
// code, probe number (low word first), ProbeBlock, SubmitStatus. Any function code may
// be given, so that the refusal of the others can be tried.
std::array<std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> ReportWords(std::uint16_t function, std::uint32_t number,
                                                                   platform::FarPtr probe, platform::FarPtr status);

// One call of the report entry, from the running thread: function code, probe number,
// ProbeBlock, SubmitStatus.
platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc, std::uint16_t function, std::uint32_t number,
                                    platform::FarPtr probe, platform::FarPtr status);

// The same with the seven words as they lie on the stack, word 1 first.
platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc,
                                    std::span<const std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> words);

// Submits the ProbeBlock at `probe` from the running thread until the driver accepts
// it, with a SubmitStatus in the kernel's reserve, which no calling driver can have
// used up: what ends a READ that nothing else would end. False when even the reserve
// has no room for the status.
bool SubmitUntilAccepted(platform::Machine& machine, const platform::IdcAttachment& idc, platform::FarPtr probe);

// Whether the driver writes a SubmitStatus at `status`, by the report entry's own rule
// (a null pointer, one not writable for both words, or one in the driver's own data
// segment gets nothing); from a thread bound to the machine. Only then is word 1 there
// the driver's answer.
bool StatusWritable(platform::FarPtr status);

// Word 1 of the SubmitStatus at `status`: the report entry's answer.
std::uint16_t SubmitAnswer(platform::Machine& machine, platform::FarPtr status);

// A READ that delivered a record: done, and no error.
bool ReadDelivered(const platform::ReadingProcess::ReadResult& read);
// The record a READ delivered into the reader's buffer; nothing for a READ that did not.
std::vector<std::uint8_t> DeliveredRecord(platform::ReadingProcess& reader,
                                          const platform::ReadingProcess::ReadResult& read);

}  // namespace host
