// qordd-sample: loads the driver on the platform stand-in, submits one sample probe
// through the report entry as a calling driver would, and prints the record.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/module.h"
#include "platform/caller_memory.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/requests.h"
#include "record/record_buffer.h"

namespace {

const char* KeyName(std::uint32_t key) {
  switch (key) {
    case 0x0118: return "contents mask";
    case 0x0008: return "probe text";
    case 0x0009: return "probe number";
    case 0x0101: return "date";
    case 0x0102: return "time";
    case 0x0104: return "probe text again";
    case 0x0901: return "error";
    default: return "";
  }
}

std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The data as a text when it is one (printable, one NUL at its end), else as hex.
std::string Shown(const std::uint8_t* data, std::uint32_t length) {
  bool text = length > 0 && data[length - 1] == 0;
  for (std::uint32_t i = 0; text && i + 1 < length; ++i) text = data[i] >= 0x20 && data[i] < 0x7F;
  if (text) return "\"" + std::string(reinterpret_cast<const char*>(data), length - 1) + "\"";
  std::string hex;
  for (std::uint32_t i = 0; i < length; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%s%02x", i ? " " : "", data[i]);
    hex += b;
  }
  return hex;
}

void PutFar(std::array<std::uint8_t, 24>& block, int slot, platform::FarPtr p) {
  block[4 * slot] = static_cast<std::uint8_t>(p.offset);
  block[4 * slot + 1] = static_cast<std::uint8_t>(p.offset >> 8);
  block[4 * slot + 2] = static_cast<std::uint8_t>(p.selector);
  block[4 * slot + 3] = static_cast<std::uint8_t>(p.selector >> 8);
}

}  // namespace

int main() {
  platform::Machine machine;
  platform::Machine::Binding thread(machine, machine.KernelProcess());

  auto driver = platform::LoadDriver(machine, driver::Module());
  if (!driver) {
    std::fputs("qordd-sample: the driver module could not be loaded\n", stderr);
    return 1;
  }
  platform::RequestPacket init(machine, platform::request::kInit);
  const std::uint16_t initStatus = platform::SendInit(machine, *driver, init);
  std::printf("INIT answered %04x; resident code %u bytes, data %u bytes\n", initStatus,
              init.Word(platform::request::kInitPointer), init.Word(platform::request::kInitDataEnd));

  const auto attached = machine.AttachDD("$QORDD$$");
  if (!attached) {
    std::fputs("qordd-sample: no device $QORDD$$ to attach to\n", stderr);
    return 1;
  }

  // The calling driver's memory: its probe block, probe text, product identification
  // and the SubmitStatus the report entry answers in.
  platform::CallerMemory memory(machine);
  std::array<std::uint8_t, 24> probe{};
  PutFar(probe, 4, memory.PutText("sample probe: disk controller timed out"));
  PutFar(probe, 5, memory.PutText("PXSAMPLE.SYS 1.0"));
  const platform::FarPtr block = memory.Put(probe);
  const platform::FarPtr status = memory.Reserve(4);

  const std::uint32_t number = 0x2A;
  const std::array<std::uint16_t, 7> words = {1, number & 0xFFFF, number >> 16, block.offset, block.selector,
                                              status.offset, status.selector};
  platform::CallIdc(*attached, words);
  const auto s = memory.Bytes().subspan(status.offset + 2, 2);
  std::printf("report entry answered status %d\n\n",
              std::to_integer<int>(s[0]) | std::to_integer<int>(s[1]) << 8);

  const record::RecordBuffer& r = record::Record();
  std::printf("record: %u bytes\n", r.length);
  std::printf("%6s %6s %6s  %-18s %s\n", "offset", "length", "key", "name", "data");
  for (std::uint32_t at = 0; at + 8 <= r.length;) {
    const std::uint32_t length = Get32(r.data + at);
    const std::uint32_t key = Get32(r.data + at + 4);
    if (length < 8 || length > r.length - at) break;
    std::printf("%6u %6u 0x%04x  %-18s %s\n", at, length, key, KeyName(key), Shown(r.data + at + 8, length - 8).c_str());
    at += length;
  }
  return 0;
}
