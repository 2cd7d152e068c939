#include "cli/driver_calls.h"

#include <array>

#include "platform/requests.h"

namespace cli {

platform::IdcResult CallReportEntry(const platform::IdcAttachment& idc, std::uint16_t function, std::uint32_t number,
                                    platform::FarPtr probe, platform::FarPtr status) {
  const std::array<std::uint16_t, 7> words = {function,     static_cast<std::uint16_t>(number & 0xFFFF),
                                              static_cast<std::uint16_t>(number >> 16),
                                              probe.offset, probe.selector,
                                              status.offset, status.selector};
  return platform::CallIdc(idc, words);
}

std::uint16_t SubmitAnswer(platform::Machine& machine, platform::FarPtr status) {
  const auto b = machine.Bytes(status.selector);
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[status.offset + 2]) |
                                    std::to_integer<unsigned>(b[status.offset + 3]) << 8);
}

bool ReadDelivered(const platform::ReadingProcess::ReadResult& read) { return read.status == platform::request::kDone; }

std::vector<std::uint8_t> DeliveredRecord(platform::ReadingProcess& reader, const platform::ReadingProcess::ReadResult& read) {
  std::vector<std::uint8_t> bytes;
  if (!ReadDelivered(read)) return bytes;
  const auto buffer = reader.Buffer();
  bytes.reserve(read.count);
  for (std::size_t i = 0; i < read.count; ++i) bytes.push_back(std::to_integer<std::uint8_t>(buffer[i]));
  return bytes;
}

}  // namespace cli
