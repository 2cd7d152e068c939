#include "host/report_call.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "driver/module.h"
#include "support/byte_order.h"

namespace host {

std::array<std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> ReportWords(std::uint16_t function, std::uint32_t number,
                                                                   platform::FarPtr probe, platform::FarPtr status) {
  qordd_report_arguments arguments = qordd_submit_arguments(number, FarOf(probe), FarOf(status));
  arguments.function = function;
  std::array<std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> words;
  static_assert(sizeof words == sizeof arguments);
  std::memcpy(words.data(), &arguments, sizeof arguments);
  return words;
}

platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc, std::uint16_t function, std::uint32_t number,
                                    platform::FarPtr probe, platform::FarPtr status) {
  return CallReportEntry(idc, ReportWords(function, number, probe, status));
}

platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc,
                                    std::span<const std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> words) {
  return platform::CallIdc(idc, words);
}

bool SubmitUntilAccepted(platform::Machine& machine, const platform::IdcAttachment& idc, platform::FarPtr probe) {
  const std::uint16_t statusSel = machine.AllocSegment({.size = sizeof(qordd_submit_status),
                                                        .type = platform::SegmentType::DataReadWrite,
                                                        .dpl = 3,
                                                        .claim = platform::Claim::Kernel});
  if (statusSel == 0) return false;
  const platform::FarPtr status{0, statusSel};
  for (;;) {
    CallReportEntry(idc, QORDD_FUNCTION_SUBMIT_PROBE, 0, probe, status);
    if (SubmitAnswer(machine, status) == QORDD_STATUS_ACCEPTED) break;
    machine.Yield();
  }
  machine.FreeSegment(statusSel);
  return true;
}

bool StatusWritable(platform::FarPtr status) { return driver::StatusWritable(status); }

std::uint16_t SubmitAnswer(platform::Machine& machine, platform::FarPtr status) {
  return *support::Load16(machine.Bytes(status.selector), status.offset + offsetof(qordd_submit_status, status));
}

bool ReadDelivered(const platform::ReadingProcess::ReadResult& read) { return read.status == QORDD_READ_DONE; }

std::vector<std::uint8_t> DeliveredRecord(platform::ReadingProcess& reader,
                                          const platform::ReadingProcess::ReadResult& read) {
  std::vector<std::uint8_t> bytes;
  if (!ReadDelivered(read)) return bytes;
  const auto buffer = reader.Buffer();
  bytes.reserve(read.count);
  for (std::size_t i = 0; i < read.count; ++i) bytes.push_back(std::to_integer<std::uint8_t>(buffer[i]));
  return bytes;
}

}  // namespace host
