#include "kit/kit_machine.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "decode/decoder.h"
#include "host/report_call.h"
#include "platform/cpu.h"
#include "platform/loader.h"
#include "render/outcome_render.h"

namespace kit {

namespace {

// Runs fn on a thread of its own and waits for it: the machine is made and ended so, and
// the thread that made it leaves no binding of its own behind on the test's thread.
template <typename Fn>
void OnThreadOfItsOwn(Fn fn) {
  std::thread(std::move(fn)).join();
}

// Stopped machines, kept until the program ends: their threads wait where they stopped,
// holding what they held, so nothing of them may be destroyed, at exit least of all.
std::vector<std::unique_ptr<KitMachine>>& StoppedMachines() {
  static auto* kept = new std::vector<std::unique_ptr<KitMachine>>;
  return *kept;
}
std::mutex stoppedMutex;

std::string Hex(std::uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, v);
  return text;
}

std::string FarText(platform::FarPtr p) { return Hex(p.selector, 4) + ":" + Hex(p.offset, 4); }

}  // namespace

std::unique_ptr<KitMachine> KitMachine::Open(const Options& options, std::string& why) {
  std::unique_ptr<KitMachine> m(new KitMachine);
  OnThreadOfItsOwn([&] {
    m->booted_ = std::make_unique<host::BootedMachine>();
    platform::Machine& machine = m->booted_->machine;
    machine.Physical().SetTop(options.memory);
    if (options.fixed)
      machine.SetFixedTime(*options.fixed);
    else
      machine.SetLiveTime();
    if (const char* failed = m->booted_->Boot()) why = failed;
  });
  if (!why.empty()) {
    Close(std::move(m));
    return nullptr;
  }
  platform::Machine& machine = m->booted_->machine;
  m->calling_ = std::make_unique<host::BoundThread>(machine, machine.KernelProcess());
  m->reader_ = std::make_unique<host::ReaderThread>(machine, m->booted_->driver);
  m->readCount_ = options.readCount;
  if (const std::uint16_t status = m->reader_->Open(); status != QORDD_READ_DONE) {
    why = "the reader's OPEN of " QORDD_DEVICE_NAME " answered status 0x" + Hex(status, 4);
    Close(std::move(m));
    return nullptr;
  }
  return m;
}

void KitMachine::Close(std::unique_ptr<KitMachine> m) {
  if (m->stopped_) {
    std::lock_guard<std::mutex> lock(stoppedMutex);
    StoppedMachines().push_back(std::move(m));
    return;
  }
  // A READ still waiting for a record is given one, so that the reader's thread can end.
  if (m->readPending_ && !m->reader_->Returned()) {
    // Any probe ends its wait, one of no sections as well as another.
    m->calling_->Run([&] { host::SubmitUntilAccepted(m->booted_->machine, m->booted_->idc, {}); });
    m->reader_->SettleWoken();
  }
  OnThreadOfItsOwn([&] {
    m->reader_.reset();
    m->calling_.reset();
    m->booted_.reset();
  });
}

Answer KitMachine::Segment(std::uint32_t size, bool readOnly, platform::FarPtr& at) {
  const platform::SegmentType type = readOnly ? platform::SegmentType::DataReadOnly
                                              : platform::SegmentType::DataReadWrite;
  const std::uint16_t selector = booted_->machine.AllocSegment({.size = size, .type = type});
  if (selector == 0)
    return {QORDD_KIT_NO_MEMORY, "no room left in the machine for a segment of " + std::to_string(size) + " bytes"};
  sizes_[selector] = size;
  at = {0, selector};
  return {};
}

Answer KitMachine::Huge(std::uint16_t segments, platform::FarPtr& at) {
  const std::uint16_t first = booted_->machine.AllocHuge(segments, 65536,
                                                         {.type = platform::SegmentType::DataReadWrite});
  if (first == 0)
    return {QORDD_KIT_NO_MEMORY,
            "no room left in the machine for a huge object of " + std::to_string(segments) + " x 64 KB"};
  for (std::uint16_t i = 0; i < segments; ++i)
    sizes_[static_cast<std::uint16_t>(first + i * platform::Machine::kHugeIncrement)] = 65536;
  at = {0, first};
  return {};
}

Answer KitMachine::Host(platform::FarPtr at, std::uint32_t length, void*& host) {
  const auto found = sizes_.find(at.selector);
  if (found == sizes_.end())
    return {QORDD_KIT_BAD_FAR_POINTER,
            "far pointer " + FarText(at) + ": selector " + Hex(at.selector, 4) + " names no segment of this kit's"};
  const std::uint32_t size = found->second;
  if (std::uint32_t{at.offset} + length > size)
    return {QORDD_KIT_PAST_LIMIT,
            std::to_string(length) + " bytes at " + FarText(at) + " run past the segment's limit " + Hex(size - 1, 4)};
  host = booted_->machine.Bytes(at.selector).data() + at.offset;
  return {};
}

bool KitMachine::OnCallingThread(std::function<void()> fn) {
  calling_->Start(std::move(fn));
  // The calling thread never blocks in the driver: only the reader's READ does.
  booted_->machine.WaitUntil([&] { return calling_->Done() || stopped_; });
  return !stopped_;
}

Answer KitMachine::Store(platform::FarPtr at, const void* bytes, std::uint32_t length) {
  const bool done = OnCallingThread([&] {
    platform::Machine::KernelSection inKernel;  // a driver's code runs in the kernel
    std::byte* to = platform::Access(at, length, platform::AccessKind::Write);
    if (length > 0) std::memcpy(to, bytes, length);
  });
  return done ? Answer{} : StoppedAnswer();
}

Answer KitMachine::Call(bool atInterrupt, std::span<const std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> words) {
  booted_->machine.ClearServiceLog();
  const platform::IdcAttachment idc = booted_->idc;
  const bool done = OnCallingThread([&] {
    if (!atInterrupt) {
      host::CallReportEntry(idc, words);
      return;
    }
    // The calling driver's interrupt handler, taken at the next instruction of its
    // thread at task time.
    platform::Machine::KernelSection inKernel;
    platform::ArmInterrupt(1, [&] { host::CallReportEntry(idc, words); });
    platform::InterruptWindow();
  });
  return done ? Answer{} : StoppedAnswer();
}

Answer KitMachine::NextRecord(std::uint32_t deadlineMs, qordd_kit_read& read) {
  if (!readPending_) {
    reader_->StartRead(readCount_);
    readPending_ = true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  const bool inTime = booted_->machine.WaitUntilBlockedOr(
      reader_->Id(), [&] { return reader_->Returned() || stopped_; }, deadline);
  if (stopped_) return StoppedAnswer();
  if (!reader_->Returned()) {
    if (!inTime)
      return {QORDD_KIT_TIMED_OUT,
              "the READ neither returned nor waited for a probe within " + std::to_string(deadlineMs) + " ms"};
    return {QORDD_KIT_NO_RECORD, "no record: the READ waits in the driver for a probe"};
  }
  readPending_ = false;
  const platform::ReadingProcess::ReadResult result = reader_->Result();
  record_ = host::DeliveredRecord(reader_->Process(), result);
  delivered_ = host::ReadDelivered(result);
  json_.clear();
  read.status = result.status;
  read.length = result.count;
  read.record = delivered_ ? record_.data() : nullptr;
  return {};
}

Answer KitMachine::RecordJson(const char*& json) {
  if (!delivered_) return {QORDD_KIT_NO_RECORD, "no record: the last READ delivered none"};
  if (json_.empty()) json_ = cli::RecordFileJson(cli::DecodeRecord(record_), "-");
  json = json_.c_str();
  return {};
}

void KitMachine::OnStop(StopHandler handler) {
  handler_ = std::move(handler);
  if (!handler_) {
    booted_->machine.ObserveStops(nullptr);
    return;
  }
  booted_->machine.ObserveStops([this](const char* line) { Park(line); });
}

// On the thread that stopped, which has given up the kernel lock: the line kept, the
// waiters told, and the thread kept here for as long as the program lives.
void KitMachine::Park(const char* line) {
  std::unique_lock<std::mutex> lock(park_);
  if (!stopped_) {
    stopLine_ = line;
    stopped_ = true;
  }
  booted_->machine.Notify();
  for (;;) never_.wait(lock);
}

Answer KitMachine::StoppedAnswer() {
  std::string line;
  {
    std::lock_guard<std::mutex> lock(park_);
    line = stopLine_;
  }
  if (!told_ && handler_) {
    told_ = true;
    handler_(line.c_str());
  }
  return {QORDD_KIT_STOPPED, "the machine has stopped: " + line};
}

}  // namespace kit
