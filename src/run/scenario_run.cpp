#include "run/scenario_run.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "decode/record_log.h"
#include "host/booted_machine.h"
#include "host/report_call.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "run/closing_probe.h"
#include "run/placed_probe.h"

namespace cli {

namespace {

// The run's counts as the progress line shows them, kept by every thread. Each thread
// shows them after each step; the line is built only when the console would draw it,
// so that a run of a million probes pays a clock read a step.
class Progress {
 public:
  Progress(Console& console, std::uint64_t total) : console_(console), total_(total) {}

  std::atomic<std::uint64_t> done{0}, accepted{0}, dropped{0}, delivered{0};

  void Show(bool now = false) {
    if (!now && !console_.ProgressDue()) return;
    console_.Progress("run: " + std::to_string(done.load()) + "/" + std::to_string(total_) + " probes done, " +
                          std::to_string(accepted.load()) + " accepted, " + std::to_string(dropped.load()) +
                          " dropped, " + std::to_string(delivered.load()) + " delivered",
                      now);
  }

 private:
  Console& console_;
  std::uint64_t total_;
};

// A calling driver's pause before it tries a refused probe again: with none, it yields
// the processor through the kernel, as a driver retrying at task time must, so that the
// reader the refusal waits for runs first.
void Pause(platform::Machine& machine, std::uint32_t ms) {
  if (ms == 0)
    machine.Yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The reading process on a thread of its own: READ after READ, each record logged
// and printed as it arrives, until the run closes it.
class RecordReader {
 public:
  RecordReader(platform::Machine& machine, const platform::LoadedDriver& driver, LogWriter& log, Progress& progress,
               const RunOptions& options)
      : machine_(machine), reader_(machine, driver), log_(log), progress_(progress), onRecord_(options.delivered) {}

  void Start() {
    thread_ = std::thread([this] { Loop(); });
  }

  // Once every accepted record is delivered, the reader stops. Answers whether it is
  // inside a READ then, which only a closing probe ends.
  bool Close(std::uint64_t accepted) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return delivered_ >= accepted; });
    closing_ = true;
    expected_ = accepted;
    return reading_;
  }

  void Join() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopped_; });
    }
    thread_.join();
  }

  std::uint64_t DeliveredCount() const { return delivered_; }  // after Join
  std::uint64_t ReadErrors() const { return readErrors_; }

 private:
  void Loop() {
    platform::Machine::Binding bound(machine_, reader_.Proc());
    reader_.Open();
    while (BeginRead()) {
      const auto read = reader_.Read();
      const std::vector<std::uint8_t> record = host::DeliveredRecord(reader_, read);
      const std::optional<std::uint64_t> index = Received(host::ReadDelivered(read));
      if (!index) continue;
      if (*index == 0) return;
      if (log_.IsOpen()) log_.Append(record);  // after a failure it logs nothing more, and says why in Stop()
      if (onRecord_) onRecord_(record, *index);
      progress_.Show();
      std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
    }
  }

  // False when the run is closing and every record it expects is delivered.
  bool BeginRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_ && delivered_ == expected_) {
      Stop();
      return false;
    }
    reading_ = true;
    return true;
  }

  // The index of a record received; none for a READ that ended in an error; 0 for the
  // run's closing probe (every record was delivered before it), which stops the reader.
  std::optional<std::uint64_t> Received(bool delivered) {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = false;
    if (!delivered) {
      ++readErrors_;
      return std::nullopt;
    }
    if (closing_) {
      Stop();
      return 0;
    }
    ++progress_.delivered;
    return ++delivered_;
  }

  void Stop() {
    stopped_ = true;
    changed_.notify_all();
  }

  platform::Machine& machine_;
  platform::ReadingProcess reader_;
  LogWriter& log_;
  Progress& progress_;
  const std::function<void(const std::vector<std::uint8_t>&, std::uint64_t)>& onRecord_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t delivered_ = 0;
  std::uint64_t readErrors_ = 0;
  bool closing_ = false;  // every driver is done; `expected_` records were accepted
  std::uint64_t expected_ = 0;
  bool reading_ = false;  // the reader has begun a READ
  bool stopped_ = false;
};

// One calling driver on a thread of its own: its probes, each placed in segments of
// its own and submitted until accepted, refused for good or given up on.
class CallingDriver {
 public:
  CallingDriver(platform::Machine& machine, const ScenarioDriver& driver, DriverTally& tally, Progress& progress)
      : machine_(machine), driver_(driver), tally_(tally), progress_(progress) {}

  void Run() {
    tally_.name = driver_.name;
    platform::Machine::Binding bound(machine_, machine_.KernelProcess());
    const auto attached = machine_.AttachDD(host::kDevice);
    status_ = machine_.AllocSegment(
        {.size = sizeof(qordd_submit_status), .type = platform::SegmentType::DataReadWrite, .dpl = 3});
    for (std::uint32_t rep = 0; rep < driver_.repeat; ++rep) {
      for (const ProbeLayout& layout : driver_.probes) {
        ++tally_.probes;
        PlacedProbe probe(machine_, layout);
        if (!probe.Ok() || status_ == 0)
          ++tally_.notPlaced;
        else if (attached)
          Submit(*attached, layout, probe.Block());
        ++progress_.done;
        progress_.Show();
      }
    }
    if (status_ != 0) machine_.FreeSegment(status_);
  }

 private:
  // Calls the report entry, trying again after a refusal with status 1 or 2 as the
  // driver's retry policy says.
  void Submit(const platform::IdcAttachment& idc, const ProbeLayout& layout, platform::FarPtr block) {
    const platform::FarPtr status{0, status_};
    for (std::uint32_t attempt = 1;; ++attempt) {
      ++tally_.calls;
      host::CallReportEntry(idc, layout.function, layout.number, block, status);
      const std::uint16_t answer = host::SubmitAnswer(machine_, status);
      if (answer == QORDD_STATUS_ACCEPTED) {
        ++tally_.accepted;
        ++progress_.accepted;
        return;
      }
      ++tally_.refusals[answer];
      if (answer != QORDD_STATUS_SUBMISSION_RUNNING && answer != QORDD_STATUS_RECORD_WAITING) {
        ++tally_.rejected;
        return;
      }
      if (attempt >= driver_.retry.tries) {
        ++tally_.dropped;
        ++progress_.dropped;
        return;
      }
      Pause(machine_, driver_.retry.pauseMs);
    }
  }

  platform::Machine& machine_;
  const ScenarioDriver& driver_;
  DriverTally& tally_;
  Progress& progress_;
  std::uint16_t status_ = 0;
};

void RunCallingDrivers(platform::Machine& machine, const Scenario& scenario, RunResult& result, Progress& progress) {
  result.drivers.resize(scenario.drivers.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < scenario.drivers.size(); ++i)
    threads.emplace_back([&, i] { CallingDriver(machine, scenario.drivers[i], result.drivers[i], progress).Run(); });
  for (std::thread& t : threads) t.join();
}

}  // namespace

DriverTally RunResult::Total() const {
  DriverTally t;
  t.name = "total";
  for (const DriverTally& d : drivers) {
    t.probes += d.probes;
    t.calls += d.calls;
    t.accepted += d.accepted;
    t.dropped += d.dropped;
    t.rejected += d.rejected;
    t.notPlaced += d.notPlaced;
    for (const auto& [status, n] : d.refusals) t.refusals[status] += n;
  }
  return t;
}

bool RunResult::Whole() const {
  const DriverTally t = Total();
  return t.notPlaced == 0 && delivered == t.accepted && !logStop;
}

RunResult RunScenario(const Scenario& scenario, const RunOptions& options, Console& console) {
  RunResult result;
  LogWriter log;
  if (options.log && (result.failure = log.Open(*options.log))) return result;

  host::BootedMachine booted;
  platform::Machine& machine = booted.machine;
  machine.Physical().SetTop(options.memory);
  if (scenario.clock) machine.SetFixedTime(*scenario.clock);
  if (booted.Boot()) {
    result.failure = Problem{"", "the driver could not be loaded and initialized"};
    return result;
  }

  Progress progress(console, scenario.Probes());
  RecordReader reader(machine, booted.driver, log, progress, options);
  reader.Start();
  RunCallingDrivers(machine, scenario, result, progress);
  if (reader.Close(progress.accepted.load())) SubmitClosingProbe(machine, booted.idc);
  reader.Join();

  result.delivered = reader.DeliveredCount();
  result.readErrors = reader.ReadErrors();
  log.Close();
  result.logged = log.Logged();
  result.logStop = log.Stop();
  progress.Show(true);
  console.EndProgress();
  return result;
}

}  // namespace cli
