// The report entry over arbitrary caller memory. After every call: no fault (a fault
// stops the machine, which the fuzzer sees as a crash), the arguments unchanged on the
// caller's stack, the record a valid chain of whole entries within 50000 bytes, every
// caller segment byte for byte as it was but for the 4 status bytes, and the status 0
// or 5 or nothing written. A reading process waits in a READ of the input's length
// while the call runs; an accepted call wakes it, and it receives the record whole or,
// for a short buffer or a failed mapping, nothing, with the count 0.
//
// One booted machine serves every input. Between inputs the caller's segments are
// freed, and the handoff is brought back to rest through the driver's own requests:
// a record the input's READ kept is delivered by a READ of the whole buffer; a READ
// that no accepted call woke is given a probe of the target's own. At rest the reader
// has received the last record and is not in a READ, so the next input's READ releases
// it and waits, as on a machine just booted (where no record waits either).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/booted_machine.h"
#include "fuzz/caller_image.h"
#include "fuzz/outcomes.h"
#include "fuzz/reader_thread.h"
#include "handoff/handover_state.h"
#include "platform/caller_memory.h"
#include "platform/loader.h"
#include "platform/reading_process.h"
#include "record/record_buffer.h"

namespace {

constexpr const char* kTarget = "report entry";
constexpr std::uint16_t kReadDone = 0x0100;

[[noreturn]] void Broken(const char* what) { fuzzing::Broken(kTarget, what); }

std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void PutFar(std::span<std::byte> bytes, std::size_t at, platform::FarPtr p) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(p.offset), static_cast<std::uint8_t>(p.offset >> 8),
                             static_cast<std::uint8_t>(p.selector), static_cast<std::uint8_t>(p.selector >> 8)};
  std::memcpy(bytes.data() + at, b, 4);
}

// The machine, its reader and the target's own probe, for the whole run.
struct World {
  fuzzing::BootedMachine booted{kTarget};
  fuzzing::ReaderThread reader{booted.machine, booted.driver};
  // The probe that wakes a READ no input's call woke: a probe text and a short product
  // identification, nothing else; it is always accepted while the reader waits.
  platform::CallerMemory own{booted.machine, {.size = 64}};
  platform::FarPtr ownBlock;
  platform::FarPtr ownStatus;

  World() {
    const platform::FarPtr text = own.PutText("release");
    const platform::FarPtr product = own.PutText("PXQORDD");
    ownBlock = own.Reserve(24);  // alert, message, data and error null; text; product
    PutFar(own.Bytes(), ownBlock.offset + 16u, text);
    PutFar(own.Bytes(), ownBlock.offset + 20u, product);
    ownStatus = own.Reserve(4);
    booted.RecordRest(&reader.Proc());
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// Whether the handoff holds a record for the reader, read as the driver reads it,
// inside the kernel.
bool RecordHandedOver() {
  const platform::Machine::KernelSection inKernel;
  return handoff::Handover().recordReady == 1;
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
// Compared as the runs before and after the 4 status bytes, whole.
void CheckCallerMemory(const fuzzing::CallerImage& image, const std::vector<std::vector<std::byte>>& before,
                       platform::FarPtr status, platform::Machine& machine) {
  for (std::size_t s = 0; s < before.size(); ++s) {
    const std::uint16_t selector = image.Segments()[s].selector;
    const std::span<std::byte> now = machine.Bytes(selector);
    const bool holdsStatus = (selector & 0xFFFC) == (status.selector & 0xFFFC) && status.offset < now.size();
    const std::size_t from = holdsStatus ? status.offset : now.size();
    const std::size_t to = holdsStatus ? std::min<std::size_t>(now.size(), std::size_t{status.offset} + 4) : now.size();
    if (std::memcmp(now.data(), before[s].data(), from) != 0 ||
        std::memcmp(now.data() + to, before[s].data() + to, now.size() - to) != 0) {
      Broken("caller memory written outside the status");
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

// A READ that returned: the whole record, or nothing with the count 0; the bytes the
// reader received are the record's; no mapping left in the reader's LDT.
void CheckRead(World& w, const platform::ReadingProcess::ReadResult& read, std::optional<std::uint16_t> count,
               std::uint16_t ldtBefore) {
  const record::RecordBuffer& r = record::Record();
  const std::uint32_t wanted = count.value_or(platform::ReadingProcess::kDefaultBuffer);
  const bool fits = wanted >= r.length;
  if (read.status == kReadDone && (!fits || read.count != r.length)) Broken("read delivered part of a record");
  if (read.status != kReadDone && read.count != 0) Broken("a failed read reported a count");
  if (read.status == kReadDone &&
      std::memcmp(w.reader.Process().Buffer().data(), r.data, read.count) != 0) {
    Broken("the reader received other bytes than the record");
  }
  if (w.reader.Proc().Ldt().InUse() != ldtBefore) Broken("a read left a mapping behind");
}

// Brings the handoff back to rest after an input: the reader has received a record and
// is not in a READ.
void Rest(World& w, std::optional<platform::ReadingProcess::ReadResult> read, std::uint16_t readCount,
          std::uint16_t ldtBefore) {
  if (!read) {
    std::span<std::byte> status = w.own.Bytes().subspan(w.ownStatus.offset, 4);
    std::memset(status.data(), 0xEE, 4);
    const std::uint16_t words[7] = {1, 0, 0, w.ownBlock.offset, w.ownBlock.selector, w.ownStatus.offset,
                                    w.ownStatus.selector};
    platform::CallIdc(w.booted.idc, words);
    const std::uint8_t accepted[4] = {0, 0, 0, 0};
    if (std::memcmp(status.data(), accepted, 4) != 0) Broken("the target's own probe was not accepted");
    read = w.reader.SettleWoken();
    if (!read) Broken("an accepted probe did not wake the waiting reader");
    CheckRead(w, *read, readCount, ldtBefore);
  }
  if (read->status != kReadDone) {
    w.reader.StartRead(std::nullopt);
    const auto again = w.reader.Settle();
    if (!again || again->status != kReadDone) Broken("a kept record was not delivered by the next read");
    CheckRead(w, *again, std::nullopt, ldtBefore);
  }
  const handoff::HandoverState& h = handoff::Handover();
  if (h.submitBusy != 0 || h.readerWaiting != 0 || h.recordReady != 1 || h.deliveryState != handoff::kDelivered) {
    Broken("the handoff not at rest after a delivered record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  platform::Machine& machine = w.booted.machine;
  fuzzing::Input input(data, size);
  fuzzing::Outcome outcome;
  {
    fuzzing::CallerImage image(machine, input);
    const std::uint16_t function = input.U16();
    const std::uint32_t number = input.U32();
    const platform::FarPtr probe = image.Pointer(input);
    const platform::FarPtr status = image.Pointer(input);
    const std::uint16_t readCount = input.U16();

    // The reader waits for a record before the call, as a reader does.
    const std::uint16_t ldtBefore = w.reader.Proc().Ldt().InUse();
    w.reader.StartRead(readCount);
    if (w.reader.Settle()) Broken("a READ returned with no record handed over");

    const auto before = image.Snapshot();
    const std::uint16_t words[7] = {function,
                                    static_cast<std::uint16_t>(number & 0xFFFF),
                                    static_cast<std::uint16_t>(number >> 16),
                                    probe.offset,
                                    probe.selector,
                                    status.offset,
                                    status.selector};
    const auto r = platform::CallIdc(w.booted.idc, words);
    // Once the reader has returned from its READ, or is still blocked in it, it touches
    // nothing the checks read. A record handed over has woken it.
    const bool handed = RecordHandedOver();
    const auto read = handed ? w.reader.SettleWoken() : w.reader.Settle();
    if (handed && !read) Broken("a record handed over did not wake the waiting reader");
    if (!handed && read) Broken("the reader returned with no record handed over");
    if (!r.argumentsIntact) Broken("arguments changed on the caller's stack");
    CheckRecordChain();
    CheckCallerMemory(image, before, status, machine);
    CheckStatus(image, before, status, machine);
    if (read) CheckRead(w, *read, readCount, ldtBefore);

    if (fuzzing::Outcome::Wanted()) {
      for (const fuzzing::CallerSegment& s : image.Segments()) outcome.Add(machine.Bytes(s.selector));
      outcome.Add(read.has_value());
      if (read) {
        outcome.Add(read->status);
        outcome.Add(read->count);
        outcome.Add(std::span<const std::uint8_t>(record::Record().data, record::Record().length));
      }
    }
    Rest(w, read, readCount, ldtBefore);
  }
  w.booted.CheckAtRest();
  outcome.Write(data, size);
  return 0;
}
