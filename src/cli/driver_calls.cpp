#include "cli/driver_calls.h"

#include <array>
#include <cstddef>

#include "support/byte_order.h"

namespace cli {

namespace {

// The argument words as they lie on the stack, lowest address first.
template <typename Words>
void PutWord(Words& words, std::size_t at, std::uint16_t value) {
  static_assert(sizeof(qordd_report_arguments) == sizeof(Words));
  words[at / 2] = value;
}

}  // namespace

platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc, std::uint16_t function, std::uint32_t number,
                                    platform::FarPtr probe, platform::FarPtr status) {
  std::array<std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> words{};
  PutWord(words, offsetof(qordd_report_arguments, function), function);
  PutWord(words, offsetof(qordd_report_arguments, number_low), static_cast<std::uint16_t>(number & 0xFFFF));
  PutWord(words, offsetof(qordd_report_arguments, number_high), static_cast<std::uint16_t>(number >> 16));
  PutWord(words, offsetof(qordd_report_arguments, probe_block) + offsetof(qordd_far_ptr, offset), probe.offset);
  PutWord(words, offsetof(qordd_report_arguments, probe_block) + offsetof(qordd_far_ptr, selector), probe.selector);
  PutWord(words, offsetof(qordd_report_arguments, submit_status) + offsetof(qordd_far_ptr, offset), status.offset);
  PutWord(words, offsetof(qordd_report_arguments, submit_status) + offsetof(qordd_far_ptr, selector), status.selector);
  return platform::CallIdc(idc, words);
}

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

}  // namespace cli
