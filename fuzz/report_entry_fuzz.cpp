// The report entry over arbitrary caller memory. After every call: no fault (a fault
// stops the machine, which the fuzzer sees as a crash), the record is a valid chain of
// whole entries within 50000 bytes, every caller segment is byte for byte as it was but
// for the 4 status bytes, and the status is 0 or 5 or nothing was written. Then a read
// of any length delivers the record whole or keeps it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/module.h"
#include "fuzz/caller_image.h"
#include "handoff/handover_state.h"
#include "platform/loader.h"
#include "platform/reading_process.h"
#include "platform/requests.h"
#include "record/record_buffer.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "report entry fuzz: %s\n", what);
  std::abort();
}

std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void CheckRecordChain() {
  const record::RecordBuffer& r = record::Record();
  if (r.length > record::kRecordCapacity) Broken("record longer than its capacity");
  std::uint32_t at = 0;
  while (at < r.length) {
    if (r.length - at < 8) Broken("record ends inside an entry header");
    const std::uint32_t length = Get32(r.data + at);
    if (length < 8 || length > r.length - at) Broken("entry length outside the record");
    at += length;
  }
}

// The caller's memory is unchanged but for the status, which holds 0 then 0 or 5.
void CheckCallerMemory(const fuzzing::CallerImage& image, const std::vector<std::vector<std::byte>>& before,
                       platform::FarPtr status, platform::Machine& machine) {
  for (std::size_t s = 0; s < before.size(); ++s) {
    const std::span<std::byte> now = machine.Bytes(image.Segments()[s].selector);
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] == before[s][i]) continue;
      const bool inStatus = (image.Segments()[s].selector & 0xFFFC) == (status.selector & 0xFFFC) &&
                            i >= status.offset && i < std::size_t{status.offset} + 4;
      if (!inStatus) Broken("caller memory written outside the status");
    }
  }
}

void CheckStatus(const fuzzing::CallerImage& image, const std::vector<std::vector<std::byte>>& before,
                 platform::FarPtr status, platform::Machine& machine) {
  for (std::size_t s = 0; s < before.size(); ++s) {
    if ((image.Segments()[s].selector & 0xFFFC) != (status.selector & 0xFFFC)) continue;
    const std::span<std::byte> now = machine.Bytes(image.Segments()[s].selector);
    if (std::size_t{status.offset} + 4 > now.size()) return;
    if (std::memcmp(now.data() + status.offset, before[s].data() + status.offset, 4) == 0) return;
    const auto word = [&](int i) {
      return std::to_integer<int>(now[status.offset + i]) | std::to_integer<int>(now[status.offset + i + 1]) << 8;
    };
    if (word(0) != 0 || (word(2) != 0 && word(2) != 5)) Broken("status neither 0 nor 5");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input(data, size);
  platform::Machine machine;
  platform::Machine::Binding self(machine, machine.KernelProcess());
  const auto driver = platform::Boot(machine, driver::Module());
  if (!driver) Broken("the driver did not load");
  const auto idc = machine.AttachDD("$QORDD$$");
  if (!idc) Broken("no IDC entry");
  machine.SetFixedTime({});

  fuzzing::CallerImage image(machine, input);
  const std::uint16_t function = input.U16();
  const std::uint32_t number = input.U32();
  const platform::FarPtr probe = image.Pointer(input);
  const platform::FarPtr status = image.Pointer(input);
  const std::uint16_t readCount = input.U16();

  const auto before = image.Snapshot();
  const std::uint16_t words[7] = {function,
                                  static_cast<std::uint16_t>(number & 0xFFFF),
                                  static_cast<std::uint16_t>(number >> 16),
                                  probe.offset,
                                  probe.selector,
                                  status.offset,
                                  status.selector};
  const auto r = platform::CallIdc(*idc, words);
  if (!r.argumentsIntact) Broken("arguments changed on the caller's stack");
  CheckRecordChain();
  CheckCallerMemory(image, before, status, machine);
  CheckStatus(image, before, status, machine);

  // A reading process takes the record, if one waits, with a buffer of any length.
  platform::ReadingProcess reader(machine, *driver);
  {
    platform::Machine::Binding readerThread(machine, reader.Proc());
    const std::uint16_t ldtBefore = reader.Proc().Ldt().InUse();
    const bool waiting = handoff::Handover().recordReady == 1;  // else a read would wait for ever
    if (waiting) {
      const auto read = reader.Read(readCount);
      const bool fits = readCount >= record::Record().length;
      if (read.status == 0x0100 && (!fits || read.count != record::Record().length)) Broken("read delivered part of a record");
      if (read.status != 0x0100 && read.count != 0) Broken("a failed read reported a count");
    }
    if (reader.Proc().Ldt().InUse() != ldtBefore) Broken("a read left a mapping behind");
  }
  return 0;
}
