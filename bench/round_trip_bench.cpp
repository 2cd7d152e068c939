// One record's round trip through the driver on the stand-in, beside the bare
// thread hand-over it cannot beat: a mutex and condition variable ping-pong that
// copies the same bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/module.h"
#include "platform/caller_memory.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "platform/requests.h"
#include "record/record_buffer.h"

namespace {

void PutFar(std::array<std::uint8_t, 24>& block, int slot, platform::FarPtr p) {
  block[4 * slot] = static_cast<std::uint8_t>(p.offset);
  block[4 * slot + 1] = static_cast<std::uint8_t>(p.offset >> 8);
  block[4 * slot + 2] = static_cast<std::uint8_t>(p.selector);
  block[4 * slot + 3] = static_cast<std::uint8_t>(p.selector >> 8);
}

std::size_t gRecordBytes = 0;  // the round trip's record length, for the ping-pong to copy

// A calling driver on the benchmark's thread submits a probe of the header entries
// each time the reading thread has blocked in its next read; the reader's thread
// reads in a loop. One iteration is one delivered record.
void BM_RecordRoundTrip(benchmark::State& state) {
  platform::Machine machine;
  platform::Machine::Binding self(machine, machine.KernelProcess());
  const auto driver = platform::Boot(machine, driver::Module());
  const auto idc = machine.AttachDD("$QORDD$$");
  platform::ReadingProcess reader(machine, *driver);

  platform::CallerMemory memory(machine, {.size = 256});
  std::array<std::uint8_t, 24> probe{};
  PutFar(probe, 4, memory.PutText("disk driver: controller timed out"));
  PutFar(probe, 5, memory.PutText("PXDISK01"));
  const platform::FarPtr block = memory.Put(probe);
  const platform::FarPtr status = memory.Reserve(4);

  std::atomic<platform::ThreadId> readerId{0};
  std::atomic<bool> stop{false};
  std::thread readerThread([&] {
    platform::Machine::Binding t(machine, reader.Proc());
    readerId = t.Id();
    while (!stop) reader.Read();
  });
  while (readerId == 0) std::this_thread::yield();

  std::uint32_t number = 0;
  for (auto _ : state) {
    machine.WaitUntilBlocked(readerId);  // the reader has taken the last record and reads again
    const std::array<std::uint16_t, 7> words = {1, static_cast<std::uint16_t>(number++), 0, block.offset,
                                                block.selector, status.offset, status.selector};
    platform::CallIdc(*idc, words);
  }
  machine.WaitUntilBlocked(readerId);
  gRecordBytes = record::Record().length;
  stop = true;
  const std::array<std::uint16_t, 7> last = {1, 0, 0, block.offset, block.selector, status.offset, status.selector};
  platform::CallIdc(*idc, last);  // wakes the reader for its last read
  readerThread.join();
  state.counters["record bytes"] = static_cast<double>(gRecordBytes);
}
BENCHMARK(BM_RecordRoundTrip)->UseRealTime();

// Two threads hand a record's bytes back and forth under a mutex and condition
// variable: the sender copies them into the shared buffer and wakes the receiver,
// which copies them out and says it is ready for the next.
void BM_MutexPingPong(benchmark::State& state) {
  const std::size_t bytes = gRecordBytes ? gRecordBytes : 134;
  std::vector<std::uint8_t> source(bytes, 0x5A), shared(50000), target(50000);
  std::mutex m;
  std::condition_variable cv;
  bool full = false, stop = false, waiting = false;
  std::thread receiver([&] {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      waiting = true;
      cv.notify_all();
      cv.wait(lock, [&] { return full || stop; });
      waiting = false;
      if (stop) return;
      std::memcpy(target.data(), shared.data(), bytes);
      full = false;
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return waiting && !full; });
    std::memcpy(shared.data(), source.data(), bytes);
    full = true;
    cv.notify_all();
  }
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return waiting && !full; });
    stop = true;
    cv.notify_all();
  }
  receiver.join();
  benchmark::DoNotOptimize(target.data());
}
BENCHMARK(BM_MutexPingPong)->UseRealTime();

// Prints each case as usual, then the round trip beside its peer.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const double ns = r.GetAdjustedRealTime();
      if (r.benchmark_name().rfind("BM_RecordRoundTrip", 0) == 0) roundTrip_ = ns;
      if (r.benchmark_name().rfind("BM_MutexPingPong", 0) == 0) pingPong_ = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (roundTrip_ > 0 && pingPong_ > 0)
      std::printf("\nrecord round trip %.0f ns, mutex ping-pong %.0f ns: %.2f times (goal: at most 1.5)\n", roundTrip_,
                  pingPong_, roundTrip_ / pingPong_);
  }

 private:
  double roundTrip_ = 0, pingPong_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
