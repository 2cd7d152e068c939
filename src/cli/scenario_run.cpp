#include "cli/scenario_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "cli/decoder.h"
#include "cli/record_log.h"
#include "cli/render.h"
#include "driver/module.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "platform/requests.h"

namespace cli {

namespace {

constexpr const char* kDevice = "$QORDD$$";
constexpr std::uint16_t kReadDone = platform::request::kDone;

// A probe's blocks in segments of the calling driver's own, for as long as it lives.
class PlacedProbe {
 public:
  PlacedProbe(platform::Machine& m, const ProbeLayout& layout, platform::Claim claim = platform::Claim::Caller)
      : machine_(m) {
    for (const auto& bytes : layout.segments)
      selectors_.push_back(machine_.AllocSegment({.size = static_cast<std::uint32_t>(std::max<std::size_t>(bytes.size(), 1)),
                                                  .type = platform::SegmentType::DataReadWrite,
                                                  .dpl = 3,
                                                  .claim = claim}));
    ok_ = std::none_of(selectors_.begin(), selectors_.end(), [](std::uint16_t s) { return s == 0; });
    if (!ok_) return;
    const auto resolved = layout.Resolve(selectors_);
    for (std::size_t i = 0; i < resolved.size(); ++i) {
      const auto target = machine_.Bytes(selectors_[i]);
      std::transform(resolved[i].begin(), resolved[i].end(), target.begin(), [](std::uint8_t b) { return std::byte{b}; });
    }
    block_ = {layout.probeBlock.offset, selectors_[layout.probeBlock.segment]};
  }
  ~PlacedProbe() {
    for (std::uint16_t s : selectors_)
      if (s != 0) machine_.FreeSegment(s);
  }
  PlacedProbe(const PlacedProbe&) = delete;
  PlacedProbe& operator=(const PlacedProbe&) = delete;

  bool Ok() const { return ok_; }
  platform::FarPtr Block() const { return block_; }

 private:
  platform::Machine& machine_;
  std::vector<std::uint16_t> selectors_;
  platform::FarPtr block_;
  bool ok_ = false;
};

// The answer in word 1 of a SubmitStatus after one call of the report entry.
std::uint16_t Submit(platform::Machine& m, const platform::IdcAttachment& idc, std::uint16_t function,
                     std::uint32_t number, platform::FarPtr probe, platform::FarPtr status) {
  const std::array<std::uint16_t, 7> words = {function,     static_cast<std::uint16_t>(number & 0xFFFF),
                                              static_cast<std::uint16_t>(number >> 16),
                                              probe.offset, probe.selector,
                                              status.offset, status.selector};
  platform::CallIdc(idc, words);
  const auto b = m.Bytes(status.selector);
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[status.offset + 2]) |
                                    std::to_integer<unsigned>(b[status.offset + 3]) << 8);
}

void Pause(std::uint32_t ms) {
  if (ms == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// What the reading process and the run's own thread share.
struct Handoff {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t delivered = 0;
  bool closing = false;          // every driver is done; `expected` records were accepted
  std::uint64_t expected = 0;
  bool reading = false;          // the reader has begun a READ
  bool stopped = false;
};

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
  return t.notPlaced == 0 && delivered == t.accepted && logError.empty();
}

RunResult RunScenario(const Scenario& scenario, const RunOptions& options, Console& console) {
  RunResult result;
  LogWriter log;
  if (options.log && !log.Open(*options.log, result.logError)) {
    result.failure = result.logError;
    return result;
  }

  platform::Machine machine;
  if (options.memoryTop) machine.Physical().SetTop(*options.memoryTop);
  if (scenario.clock) machine.SetFixedTime(*scenario.clock);
  platform::Machine::Binding self(machine, machine.KernelProcess());
  const auto driver = platform::Boot(machine, driver::Module());
  const auto idc = machine.AttachDD(kDevice);
  if (!driver || !idc) {
    result.failure = "the driver could not be loaded and initialized";
    return result;
  }

  const std::uint64_t total = scenario.Probes();
  std::atomic<std::uint64_t> done{0}, accepted{0}, dropped{0}, delivered{0};
  Handoff h;
  auto progress = [&](bool now) {
    console.Progress("run: " + std::to_string(done.load()) + "/" + std::to_string(total) + " probes done, " +
                         std::to_string(accepted.load()) + " accepted, " + std::to_string(dropped.load()) +
                         " dropped, " + std::to_string(delivered.load()) + " delivered",
                     now);
  };

  platform::ReadingProcess reader(machine, *driver);
  std::thread readerThread([&] {
    platform::Machine::Binding bound(machine, reader.Proc());
    reader.Open();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.closing && h.delivered == h.expected) {
          h.stopped = true;
          h.changed.notify_all();
          return;
        }
        h.reading = true;
      }
      const auto r = reader.Read();
      std::vector<std::uint8_t> bytes;
      if (r.status == kReadDone) {
        const auto buffer = reader.Buffer();
        for (std::size_t i = 0; i < r.count; ++i) bytes.push_back(std::to_integer<std::uint8_t>(buffer[i]));
      }
      std::unique_lock<std::mutex> lock(h.mutex);
      h.reading = false;
      if (r.status != kReadDone) {
        ++result.readErrors;
        continue;
      }
      if (h.closing) {  // the run's own closing probe: every record was delivered before it
        h.stopped = true;
        h.changed.notify_all();
        return;
      }
      const std::uint64_t n = ++h.delivered;
      ++delivered;
      lock.unlock();
      if (log.IsOpen()) log.Append(bytes);  // after a failure it logs nothing more, and says why in Stop()
      console.Print(RecordText(DecodeRecord(bytes), true, "record " + std::to_string(n)) + "\n");
      progress(false);
      lock.lock();
      h.changed.notify_all();
    }
  });

  result.drivers.resize(scenario.drivers.size());
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < scenario.drivers.size(); ++i) {
    callers.emplace_back([&, i] {
      const ScenarioDriver& d = scenario.drivers[i];
      DriverTally& t = result.drivers[i];
      t.name = d.name;
      platform::Machine::Binding bound(machine, machine.KernelProcess());
      const auto attached = machine.AttachDD(kDevice);
      const std::uint16_t statusSel = machine.AllocSegment({.size = 4, .type = platform::SegmentType::DataReadWrite, .dpl = 3});
      const platform::FarPtr status{0, statusSel};
      for (std::uint32_t rep = 0; rep < d.repeat; ++rep) {
        for (const ProbeLayout& layout : d.probes) {
          ++t.probes;
          PlacedProbe probe(machine, layout);
          if (!probe.Ok() || statusSel == 0) ++t.notPlaced;
          for (std::uint32_t attempt = 1; attached && probe.Ok() && statusSel != 0; ++attempt) {
            ++t.calls;
            const std::uint16_t answer = Submit(machine, *attached, layout.function, layout.number, probe.Block(), status);
            if (answer == 0) {
              ++t.accepted;
              ++accepted;
              break;
            }
            ++t.refusals[answer];
            if (answer != 1 && answer != 2) {
              ++t.rejected;
              break;
            }
            if (attempt >= d.retry.tries) {
              ++t.dropped;
              ++dropped;
              break;
            }
            Pause(d.retry.pauseMs);
          }
          ++done;
          progress(false);
        }
      }
      if (statusSel != 0) machine.FreeSegment(statusSel);
    });
  }
  for (std::thread& t : callers) t.join();

  // Every driver is done. Once the reader has every accepted record, a READ it began
  // would wait for ever: the run ends it with a closing probe of its own, which is
  // neither printed nor logged.
  std::unique_lock<std::mutex> lock(h.mutex);
  h.changed.wait(lock, [&] { return h.delivered >= accepted.load(); });
  h.closing = true;
  h.expected = accepted.load();
  const bool readerInRead = h.reading;
  lock.unlock();
  if (readerInRead) {
    ProbeLayout closing;
    closing.segments.push_back({});
    auto& b = closing.segments.back();
    b.resize(24, 0);
    const std::string text = "qordd run: end of run";
    const std::size_t textAt = b.size();
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    const std::size_t productAt = b.size();
    for (char c : std::string("PXQORDD")) b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
    closing.pointers = {{{0, 16}, {0, static_cast<std::uint16_t>(textAt)}}, {{0, 20}, {0, static_cast<std::uint16_t>(productAt)}}};
    // From the kernel's reserve: without this probe the reader's READ never ends.
    PlacedProbe probe(machine, closing, platform::Claim::Kernel);
    const std::uint16_t statusSel = machine.AllocSegment(
        {.size = 4, .type = platform::SegmentType::DataReadWrite, .dpl = 3, .claim = platform::Claim::Kernel});
    if (!probe.Ok() || statusSel == 0) {
      std::fputs("qordd run: no room on the stand-in for the probe that ends the run\n", stderr);
      std::abort();
    }
    while (Submit(machine, *idc, 1, 0, probe.Block(), {0, statusSel}) != 0) Pause(0);
    machine.FreeSegment(statusSel);
  }
  lock.lock();
  h.changed.wait(lock, [&] { return h.stopped; });
  lock.unlock();
  readerThread.join();
  result.delivered = h.delivered;
  log.Close();
  result.logged = log.Logged();
  result.logError = log.Stop();
  progress(true);
  console.EndProgress();
  return result;
}

std::string SummaryText(const RunResult& r, const RunOptions& options) {
  auto row = [](const DriverTally& t) {
    char b[160];
    std::snprintf(b, sizeof b, "  %-16s %9llu %6llu %8llu %7llu %7llu %10llu  ", t.name.c_str(),
                  static_cast<unsigned long long>(t.probes), static_cast<unsigned long long>(t.calls),
                  static_cast<unsigned long long>(t.accepted), static_cast<unsigned long long>(t.dropped),
                  static_cast<unsigned long long>(t.rejected), static_cast<unsigned long long>(t.notPlaced));
    std::string s = b;
    if (t.refusals.empty()) s += "none";
    bool first = true;
    for (const auto& [status, n] : t.refusals) {
      s += std::string(first ? "" : ", ") + std::to_string(status) + " x" + std::to_string(n);
      first = false;
    }
    return s + "\n";
  };
  std::string out = "summary\n";
  char head[160];
  std::snprintf(head, sizeof head, "  %-16s %9s %6s %8s %7s %7s %10s  %s\n", "driver", "submitted", "calls",
                "accepted", "dropped", "refused", "not placed", "refusals by status");
  out += head;
  for (const DriverTally& d : r.drivers) out += row(d);
  out += row(r.Total());
  out += "  delivered: " + std::to_string(r.delivered) + (r.delivered == 1 ? " record" : " records");
  if (options.log) out += ", logged " + std::to_string(r.logged) + " of " + std::to_string(r.delivered) + " to " + *options.log;
  out += "\n";
  if (r.readErrors) out += "  reads that ended in an error: " + std::to_string(r.readErrors) + "\n";
  return out;
}

}  // namespace cli
