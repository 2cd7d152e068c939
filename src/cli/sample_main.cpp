// qordd-sample: the driver on the platform stand-in with a reading process and two
// calling drivers, each on a thread of its own. The drivers submit probes through the
// report entry, retrying while a record waits; the reading process opens "$QORDD$$"
// and prints each record as its READ delivers it.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "driver/module.h"
#include "platform/caller_memory.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "platform/requests.h"

namespace {

constexpr int kProbesEach = 3;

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

void PrintRecord(int n, const std::uint8_t* r, std::uint32_t size) {
  std::printf("record %d: %u bytes\n", n, size);
  std::printf("  %6s %6s %6s  %-18s %s\n", "offset", "length", "key", "name", "data");
  for (std::uint32_t at = 0; at + 8 <= size;) {
    const std::uint32_t length = Get32(r + at);
    const std::uint32_t key = Get32(r + at + 4);
    if (length < 8 || length > size - at) {
      std::printf("  %6u: entry claims %u bytes, %u remain\n", at, length, size - at);
      break;
    }
    std::printf("  %6u %6u 0x%04x  %-18s %s\n", at, length, key, KeyName(key), Shown(r + at + 8, length - 8).c_str());
    at += length;
  }
  std::printf("\n");
}

void PutFar(std::array<std::uint8_t, 24>& block, int slot, platform::FarPtr p) {
  block[4 * slot] = static_cast<std::uint8_t>(p.offset);
  block[4 * slot + 1] = static_cast<std::uint8_t>(p.offset >> 8);
  block[4 * slot + 2] = static_cast<std::uint8_t>(p.selector);
  block[4 * slot + 3] = static_cast<std::uint8_t>(p.selector >> 8);
}

struct CallingDriver {
  const char* name;
  const char* probeText;
  std::uint32_t firstNumber;
  std::atomic<int> accepted{0}, refusedBusy{0}, refusedWaiting{0};
};

// A calling driver: attaches by name and submits its probes, trying again while the
// report entry answers 1 (another submission runs) or 2 (a record waits).
void RunDriver(platform::Machine& machine, CallingDriver& d) {
  platform::Machine::Binding self(machine, machine.KernelProcess());
  const auto idc = machine.AttachDD("$QORDD$$");
  if (!idc) return;
  platform::CallerMemory memory(machine, {.size = 512});
  std::array<std::uint8_t, 24> probe{};
  PutFar(probe, 4, memory.PutText(d.probeText));
  PutFar(probe, 5, memory.PutText(std::string("PX") + d.name));
  const platform::FarPtr block = memory.Put(probe);
  const platform::FarPtr status = memory.Reserve(4);
  for (int i = 0; i < kProbesEach; ++i) {
    const std::uint32_t number = d.firstNumber + static_cast<std::uint32_t>(i);
    for (;;) {
      const std::array<std::uint16_t, 7> words = {1, static_cast<std::uint16_t>(number & 0xFFFF),
                                                  static_cast<std::uint16_t>(number >> 16), block.offset,
                                                  block.selector, status.offset, status.selector};
      platform::CallIdc(*idc, words);
      const int answer = std::to_integer<int>(memory.Bytes()[status.offset + 2]);
      if (answer == 0) break;
      (answer == 1 ? d.refusedBusy : d.refusedWaiting)++;
      std::this_thread::yield();
    }
    d.accepted++;
  }
}

}  // namespace

int main() {
  platform::Machine machine;
  std::optional<platform::LoadedDriver> driver;
  {
    platform::Machine::Binding boot(machine, machine.KernelProcess());
    driver = platform::Boot(machine, driver::Module());
  }
  if (!driver) {
    std::fputs("qordd-sample: the driver module could not be loaded and initialized\n", stderr);
    return 1;
  }
  std::printf("driver %s loaded and initialized\n\n", driver->name.c_str());

  CallingDriver drivers[] = {{"DISK01", "disk driver: controller timed out", 0x100, {}, {}, {}},
                             {"TAPE02", "tape driver: unit went offline", 0x200, {}, {}, {}}};
  constexpr int kTotal = kProbesEach * 2;

  platform::ReadingProcess reader(machine, *driver);
  std::thread readerThread([&] {
    platform::Machine::Binding self(machine, reader.Proc());
    std::printf("reading process %u opened the device: status %04x\n\n", reader.Proc().Pid(), reader.Open());
    for (int n = 1; n <= kTotal; ++n) {
      const auto r = reader.Read();
      const auto buffer = reader.Buffer();
      PrintRecord(n, reinterpret_cast<const std::uint8_t*>(buffer.data()), r.status == 0x0100 ? r.count : 0);
    }
    reader.Close();
  });
  std::vector<std::thread> callers;
  for (CallingDriver& d : drivers) callers.emplace_back(RunDriver, std::ref(machine), std::ref(d));
  for (auto& t : callers) t.join();
  readerThread.join();

  for (const CallingDriver& d : drivers)
    std::printf("%s: %d probes accepted; refused %d times while a record waited, %d while another was formatted\n",
                d.name, d.accepted.load(), d.refusedWaiting.load(), d.refusedBusy.load());
  return 0;
}
