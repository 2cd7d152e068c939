#include "common/handoff_scenario.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/driver_machine.h"
#include "common/handoff_snapshot.h"
#include "host/report_call.h"
#include "platform/cpu.h"
#include "platform/reading_process.h"

namespace testing_support {

namespace {

// Probe numbers: who submitted a delivered record.
constexpr std::uint32_t kTask = 0x1000, kInterrupt = 0x2000, kClosing = 0x3000;

class Run {
 public:
  Run(const HandoffScenario& s, platform::Chooser& chooser) : s_(s), chooser_(chooser) {
    dm_.machine.SetFixedTime({.year = 1993, .month = 3, .day = 5});
    probe_ = PutProbeBlock(mem_, {.probeText = mem_.PutText("one processor"), .productId = mem_.PutText("PX")});
    // A stop is a finding too: it goes out with the schedule that led to it.
    dm_.machine.ObserveStops([this](const char* line) {
      std::fprintf(stderr, "%s\nunder schedule \"%s\"\n", line, platform::ScheduleText(chooser_.Decisions()).c_str());
    });
  }

  HandoffRun Go() {
    platform::OneProcessor processor(dm_.machine, chooser_);
    processor.AllowSpuriousWakes(s_.spuriousWakes);
    for (unsigned i = 0; i < s_.interruptProbes; ++i) {
      processor.AddInterrupt([this, i] { Submit(kInterrupt + i); });
    }
    // One at a time, so that each thread's identifier is the same in every run.
    threads_.emplace_back([this] { Reader(); });
    processor.WaitForArrivals(1);
    if (s_.taskProbes > 0) {
      threads_.emplace_back([this] { TaskDriver(); });
      processor.WaitForArrivals(2);
    }
    processor.Start();
    Settle(processor);
    for (auto& t : threads_) t.join();
    CheckDelivery();
    out_.faults = std::move(faults_);
    return std::move(out_);
  }

 private:
  void Fault(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(what);
  }

  void Reader() {
    platform::Machine::Binding self(dm_.machine, reader_.Proc());
    reader_.Open();
    for (unsigned i = 0; i < s_.reads; ++i) {
      const bool flag = platform::InterruptsEnabled();
      const auto r = reader_.Read();
      if (platform::InterruptsEnabled() != flag) Fault("a READ returned with the interrupt flag changed");
      std::vector<std::uint8_t> bytes = host::DeliveredRecord(reader_, r);
      if (bytes.empty()) {
        Fault("READ " + std::to_string(i + 1) + " delivered no record (status " + std::to_string(r.status) + ")");
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      out_.delivered.push_back(ProbeNumberOf(ParseRecord(bytes.data(), bytes.size())));
      out_.records.push_back(std::move(bytes));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    readerDone_ = true;
  }

  void TaskDriver() {
    platform::Machine::Binding self(dm_.machine, dm_.machine.KernelProcess());
    for (unsigned i = 0; i < s_.taskProbes; ++i) {
      for (unsigned attempt = 0; attempt < s_.retries && !Submit(kTask + i); ++attempt) dm_.machine.Yield();
    }
  }

  // A submission whose outcome is checked; true when it was accepted.
  bool Submit(std::uint32_t number) {
    const bool flag = platform::InterruptsEnabled();
    const HandoffSnapshot before = TakeHandoffSnapshot();
    const std::size_t acceptedBefore = AcceptedCount();
    const auto s = testing_support::Submit(dm_.idc, mem_, 1, number, probe_);
    if (platform::InterruptsEnabled() != flag) Fault("a submission returned with the interrupt flag changed");
    if (s.status == QORDD_STATUS_ACCEPTED) {
      std::lock_guard<std::mutex> lock(mutex_);
      accepted_.push_back(number);
      return true;
    }
    // (A call at interrupt time nested in this one may have been accepted first.)
    if (AcceptedCount() == acceptedBefore && TakeHandoffSnapshot() != before) {
      Fault("a refused submission (status " + std::to_string(s.status) + ") changed the handoff or the record");
    }
    return false;
  }

  std::size_t AcceptedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_.size();
  }

  bool ReaderDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readerDone_;
  }

  // Once nothing runs, the reader may still wait in a READ: it must not while a record
  // is ready. Probes of the setting-up thread's end what is left, as a last calling
  // driver would.
  void Settle(platform::OneProcessor& processor) {
    for (unsigned closing = 0;; ++closing) {
      processor.WaitUntilIdle();
      if (ReaderDone()) return;
      if (RecordReady()) {
        Fault("the READ is blocked while a record is ready");
        WakeReader();
      } else if (!Submit(kClosing + closing)) {
        Fault("a probe to end the run was refused while the reader waits");
        return;
      }
    }
  }

  // The last accepted record may wait for a READ the reader no longer makes.
  void CheckDelivery() {
    if (out_.delivered == accepted_) return;
    if (accepted_.size() == out_.delivered.size() + 1 && RecordReady() &&
        std::equal(out_.delivered.begin(), out_.delivered.end(), accepted_.begin()) &&
        ProbeNumberOf(CurrentRecord()) == accepted_.back()) {
      return;
    }
    std::ostringstream s;
    s << std::hex << "delivered";
    for (auto n : out_.delivered) s << " " << n;
    s << "; accepted";
    for (auto n : accepted_) s << " " << n;
    Fault(s.str());
  }

  const HandoffScenario& s_;
  platform::Chooser& chooser_;
  DriverMachine dm_;
  platform::CallerMemory mem_{dm_.machine};
  platform::ReadingProcess reader_{dm_.machine, dm_.driver};
  platform::FarPtr probe_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::vector<std::uint32_t> accepted_;
  std::vector<std::string> faults_;
  bool readerDone_ = false;
  HandoffRun out_;
};

}  // namespace

HandoffRun RunHandoff(const HandoffScenario& scenario, platform::Chooser& chooser) {
  return Run(scenario, chooser).Go();
}

}  // namespace testing_support
