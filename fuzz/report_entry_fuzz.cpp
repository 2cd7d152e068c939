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
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/booted_machine.h"
#include "fuzz/caller_image.h"
#include "fuzz/outcomes.h"
#include "handoff/handover_state.h"
#include "host/reader_thread.h"
#include "host/report_call.h"
#include "platform/caller_memory.h"
#include "platform/loader.h"
#include "platform/reading_process.h"
#include "qordd/qordd.h"
#include "record/record_buffer.h"

namespace {

constexpr const char* kTarget = "report entry";
constexpr std::size_t kStatusSize = sizeof(qordd_submit_status);
// How many looks each side of the reader's handoff takes before it sleeps; between
// looks it gives its processor to any other thread that is ready, the other side among
// them, which matters most when the machine has fewer free processors than threads.
constexpr int kLooks = 2000;

// The declared layouts hold their numbers low byte first, as the host does.
static_assert(std::endian::native == std::endian::little);

[[noreturn]] void Broken(const char* what) { fuzzing::Broken(kTarget, what); }

// A layout's bytes, for caller memory.
template <typename Layout>
std::span<const std::uint8_t> BytesOf(const Layout& layout) {
  return {reinterpret_cast<const std::uint8_t*>(&layout), sizeof layout};
}

// A layout read from bytes that hold at least its size.
template <typename Layout>
Layout LayoutAt(const void* bytes) {
  Layout layout;
  std::memcpy(&layout, bytes, sizeof layout);
  return layout;
}

// The machine, its reader and the target's own probe, for the whole run.
struct World {
  fuzzing::BootedMachine booted{kTarget};
  host::ReaderThread reader{booted.machine, booted.driver, kLooks};
  // The probe that wakes a READ no input's call woke: a probe text and a short product
  // identification, nothing else; it is always accepted while the reader waits.
  platform::CallerMemory own{booted.machine, {.size = 64}};
  platform::FarPtr ownBlock;
  platform::FarPtr ownStatus;

  World() {
    const platform::FarPtr text = own.PutText("release");
    const platform::FarPtr product = own.PutText("PXQORDD");
    qordd_probe_block block{};  // alert, message, data and error null
    block.probe_text = host::FarOf(text);
    block.product_id = host::FarOf(product);
    ownBlock = own.Put(BytesOf(block));
    ownStatus = own.Reserve(kStatusSize);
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
  if (r.length > QORDD_RECORD_CAPACITY) Broken("record longer than its capacity");
  std::uint32_t at = 0;
  while (at < r.length) {
    if (r.length - at < QORDD_ENTRY_HEADER_SIZE) Broken("record ends inside an entry header");
    const std::uint32_t length = LayoutAt<qordd_entry_header>(r.data + at).length;
    if (length < QORDD_ENTRY_HEADER_SIZE || length > r.length - at) Broken("entry length outside the record");
    at += length;
  }
}

// The caller's memory is unchanged but for the status, which holds 0 then accepted or
// bad function. Compared as the runs before and after the status bytes, whole.
void CheckCallerMemory(const fuzzing::CallerImage& image, const std::vector<std::vector<std::byte>>& before,
                       platform::FarPtr status, platform::Machine& machine) {
  for (std::size_t s = 0; s < before.size(); ++s) {
    const std::uint16_t selector = image.Segments()[s].selector;
    const std::span<std::byte> now = machine.Bytes(selector);
    const bool holdsStatus = (selector & 0xFFFC) == (status.selector & 0xFFFC) && status.offset < now.size();
    const std::size_t from = holdsStatus ? status.offset : now.size();
    const std::size_t to = holdsStatus ? std::min<std::size_t>(now.size(), std::size_t{status.offset} + kStatusSize)
                                       : now.size();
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
    if (std::size_t{status.offset} + kStatusSize > now.size()) return;
    if (std::memcmp(now.data() + status.offset, before[s].data() + status.offset, kStatusSize) == 0) return;
    const auto written = LayoutAt<qordd_submit_status>(now.data() + status.offset);
    const bool answered = written.status == QORDD_STATUS_ACCEPTED || written.status == QORDD_STATUS_BAD_FUNCTION;
    if (written.reserved != 0 || !answered) Broken("status neither accepted nor bad function");
  }
}

// A READ that returned: the whole record, or nothing with the count 0; the bytes the
// reader received are the record's; no mapping left in the reader's LDT.
void CheckRead(World& w, const platform::ReadingProcess::ReadResult& read, std::optional<std::uint16_t> count,
               std::uint16_t ldtBefore) {
  const record::RecordBuffer& r = record::Record();
  const std::uint32_t wanted = count.value_or(platform::ReadingProcess::kDefaultBuffer);
  const bool fits = wanted >= r.length;
  if (read.status == QORDD_READ_DONE && (!fits || read.count != r.length)) Broken("read delivered part of a record");
  if (read.status != QORDD_READ_DONE && read.count != 0) Broken("a failed read reported a count");
  if (read.status == QORDD_READ_DONE && std::memcmp(w.reader.Process().Buffer().data(), r.data, read.count) != 0) {
    Broken("the reader received other bytes than the record");
  }
  if (w.reader.Proc().Ldt().InUse() != ldtBefore) Broken("a read left a mapping behind");
}

// Brings the handoff back to rest after an input: the reader has received a record and
// is not in a READ.
void Rest(World& w, std::optional<platform::ReadingProcess::ReadResult> read, std::uint16_t readCount,
          std::uint16_t ldtBefore) {
  if (!read) {
    std::span<std::byte> status = w.own.Bytes().subspan(w.ownStatus.offset, kStatusSize);
    std::memset(status.data(), 0xEE, kStatusSize);
    host::CallReportEntry(w.booted.idc, QORDD_FUNCTION_SUBMIT_PROBE, 0, w.ownBlock, w.ownStatus);
    const auto answer = LayoutAt<qordd_submit_status>(status.data());
    if (answer.reserved != 0 || answer.status != QORDD_STATUS_ACCEPTED) {
      Broken("the target's own probe was not accepted");
    }
    read = w.reader.SettleWoken();
    if (!read) Broken("an accepted probe did not wake the waiting reader");
    CheckRead(w, *read, readCount, ldtBefore);
  }
  if (read->status != QORDD_READ_DONE) {
    w.reader.StartRead(std::nullopt);
    const auto again = w.reader.Settle();
    if (!again || again->status != QORDD_READ_DONE) Broken("a kept record was not delivered by the next read");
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
    // Any function code: the entry must refuse all but one.
    const auto r = host::CallReportEntry(w.booted.idc, function, number, probe, status);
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
