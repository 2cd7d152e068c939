#include "common/window_scan.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "common/driver_machine.h"
#include "common/handoff_snapshot.h"
#include "common/reader_thread.h"
#include "handoff/handover_state.h"
#include "handoff/report_entry.h"
#include "kernel/services.h"
#include "platform/cpu.h"
#include "record/record_buffer.h"

namespace testing_support {

namespace {

// Probe numbers: which call a delivered record came from.
constexpr std::uint32_t kEarlier = 0x100, kAtInterrupt = 0x200, kUnderScan = 0x300, kLater = 0x400;

class Run {
 public:
  Run(ScanSide side, ScanCall call, unsigned window) : side_(side), call_(call), window_(window) {
    probe_ = PutProbeBlock(mem_, {.probeText = mem_.PutText("under scan"), .productId = mem_.PutText("PX")});
    other_ = PutProbeBlock(mem_, {.probeText = mem_.PutText("at interrupt time"), .productId = mem_.PutText("PY")});
  }

  // False once the window lies beyond the operation's end.
  bool Go() {
    // The number also becomes the first entry of the accepted list, so a run's comparison starts
    // with 0x100.
    Deliver(kEarlier);  // the next READ begins by releasing this record
    if (side_ == ScanSide::Reader) {
      ScanRead();
    } else {
      ScanSubmission();
    }
    // This comes before the check of taken_, so the READ is brought to its end even in the run
    // whose window was never reached.
    Settle();
    if (!taken_) return false;
    CheckDelivery();
    return true;
  }

  std::vector<std::string> faults;

 private:
  // Takes mutex_, which is not recursive, so no caller may hold it.
  void Fault(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults.push_back("window " + std::to_string(window_) + ": " + what);
  }

  std::size_t AcceptedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_.size();
  }

  void Accepted(std::uint32_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    accepted_.push_back(number);
  }

  // A submission whose outcome is checked: a refusal changes nothing, and the flag the
  // call was made with comes back.
  void Submit(std::uint32_t number, platform::FarPtr probe, bool scanned = false) {
    const bool flag = platform::InterruptsEnabled();
    const HandoffSnapshot before = TakeHandoffSnapshot();
    const std::size_t acceptedBefore = AcceptedCount();
    if (scanned) Arm();
    const auto s = testing_support::Submit(dm_.idc, mem_, 1, number, probe);
    if (scanned) Disarm();
    if (platform::InterruptsEnabled() != flag) Fault("a submission returned with the interrupt flag changed");
    if (s.status == QORDD_STATUS_ACCEPTED) {
      Accepted(number);
    } else if (AcceptedCount() == acceptedBefore && TakeHandoffSnapshot() != before) {
      // (A call taken at interrupt time inside this one may have been accepted first.)
      Fault("a refused submission (status " + std::to_string(s.status) + ") changed the handoff or the record");
    }
  }

  void Deliver(std::uint32_t number) {
    Submit(number, probe_);
    // The record is already waiting when the READ starts. reads_ counts all READs queued so far,
    // and waiting for that many results means waiting for this one.
    reader_.Read();
    reader_.WaitForResults(++reads_);
  }

  void AtInterrupt() {
    switch (call_) {
      case ScanCall::Probe: {
        // Nothing else runs while a handler does: taken in the caller's own code, outside
        // the kernel, the handler's call holds the kernel lock from its first look at the
        // handoff to its last, so that a READ on another host processor cannot change
        // the handoff between them and be taken for the refused call's doing.
        platform::Machine::KernelSection inKernel;
        Submit(kAtInterrupt, other_);
        break;
      }
      case ScanCall::ProcRun: WakeReader(); break;
      case ScanCall::Signal: dm_.machine.Signal(reader_.Id()); break;
      case ScanCall::SpuriousWake: dm_.machine.WakeWithoutEvent(reader_.Id()); break;
    }
  }

  void Arm() {
    platform::ArmInterrupt(window_, [this] { AtInterrupt(); });
  }
  void Disarm() {
    // Must be read before disarming. An interrupt that is still armed means the operation ended
    // with fewer windows than window_.
    taken_ = !platform::InterruptArmed();
    platform::DisarmInterrupt();
  }

  void ScanRead() {
    // Owned by both callbacks, which run on the reader's thread and may outlive this function's
    // frame.
    auto flag = std::make_shared<bool>();
    reader_.ReadBetween(
        [this, flag] {
          *flag = platform::InterruptsEnabled();
          Arm();
        },
        [this, flag] {
          Disarm();
          if (platform::InterruptsEnabled() != *flag) Fault("the READ returned with the interrupt flag changed");
        });
    ++reads_;
  }

  void ScanSubmission() {
    reader_.Read();
    ++reads_;
    // The READ has by now released the earlier record and gone to sleep, so the submission finds
    // the handoff free and has a reader to wake.
    reader_.WaitUntilBlocked();
    Submit(kUnderScan, probe_, true);
  }

  // Lets the READ run to its end, with a probe of a calling driver's when it waits.
  void Settle() {
    if (reader_.WaitUntilBlockedOrResults(reads_)) return;
    if (RecordReady()) {
      Fault("the READ is blocked while a record is ready");
      WakeReader();  // so that the run can end
    } else {
      Submit(kLater, probe_);
    }
    reader_.WaitForResults(reads_);
  }

  void CheckDelivery() {
    std::vector<std::uint32_t> delivered;
    for (const auto& r : reader_.WaitForResults(reads_)) {
      delivered.push_back(ProbeNumberOf(r.entries));
    }
    if (delivered != accepted_) {
      std::ostringstream s;
      s << std::hex << "delivered";
      for (auto n : delivered) s << " " << n;
      s << "; accepted";
      for (auto n : accepted_) s << " " << n;
      Fault(s.str());
    }
  }

  ScanSide side_;
  ScanCall call_;
  unsigned window_;
  // Declared before mem_ and reader_, which are built on it and must be destroyed before it.
  DriverMachine dm_;
  platform::CallerMemory mem_{dm_.machine};
  ReaderThread reader_{dm_};
  platform::FarPtr probe_, other_;
  std::mutex mutex_;
  std::vector<std::uint32_t> accepted_;
  std::size_t reads_ = 0;
  bool taken_ = false;
};

}  // namespace

ScanOutcome ScanWindows(ScanSide side, ScanCall call) {
  ScanOutcome outcome;
  for (unsigned window = 1;; ++window) {
    Run run(side, call, window);
    if (!run.Go()) break;
    // Set only after a run whose interrupt was taken. If window 13 is the first one not taken, 13
    // runs were made and the count stays 12.
    outcome.windows = window;
    outcome.faults.insert(outcome.faults.end(), run.faults.begin(), run.faults.end());
  }
  return outcome;
}

}  // namespace testing_support
