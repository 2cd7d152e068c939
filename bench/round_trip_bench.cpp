// One record's round trip through the driver on the stand-in (submit, wake, deliver,
// the reader's next read), beside the bare thread hand-over it cannot beat: a mutex
// and condition variable ping-pong that copies the same bytes. Each side is measured
// in wall time and in the processor time of the whole process, both its threads: the
// processor time is the work, which the host's load does not stretch as it stretches
// the waits for a processor.
#include <benchmark/benchmark.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "delivery.h"
#include "platform/caller_memory.h"
#include "probes.h"
#include "record/formatter.h"
#include "record/record_buffer.h"
#include "report.h"
#include "world.h"

namespace bench {

namespace {

// The header entries only: a probe text and the short product identification.
PlacedProbe PlaceSmallProbe(platform::Machine& machine) {
  PlacedProbe p;
  auto& m = *p.memory.emplace_back(
      std::make_unique<platform::CallerMemory>(machine, platform::SegmentRequest{.size = 256}));
  const platform::FarPtr text = m.PutText("disk driver: controller timed out");
  const platform::FarPtr productId = m.PutText("PXDISK01");
  p.block = m.Put(BytesOf(ProbeBlockOf(text, productId)));
  return p;
}

using Place = PlacedProbe (*)(platform::Machine&);

void RoundTrip(benchmark::State& state, Place place) {
  World w;
  const PlacedProbe probe = place(w.machine);
  {
    Delivery delivery(w, probe.block);
    for (auto _ : state) {
      if (delivery.Next() != 0) {
        state.SkipWithError("the report entry refused a probe");
        break;
      }
    }
  }
  state.counters["bytes"] = static_cast<std::uint16_t>(record::Record().length);
}

// The bytes of the record the round trip delivers.
std::size_t RecordBytes(Place place) {
  World w;
  const PlacedProbe probe = place(w.machine);
  record::EmptyRecord();
  record::FormatProbe(probe.block, Delivery::kFirstNumber);
  return record::Record().length;
}

// Two threads hand a record's bytes back and forth under a mutex and condition
// variable: the sender copies them into the shared buffer and wakes the receiver,
// which copies them out and says it is ready for the next.
void PingPong(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> source(bytes, 0x5A), shared(record::kRecordCapacity), target(record::kRecordCapacity);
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
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_RecordRoundTrip(benchmark::State& state) { RoundTrip(state, PlaceSmallProbe); }
BENCHMARK(BM_RecordRoundTrip)->UseRealTime()->MeasureProcessCPUTime();

void BM_MutexPingPong(benchmark::State& state) {
  static const std::size_t bytes = RecordBytes(PlaceSmallProbe);
  PingPong(state, bytes);
}
BENCHMARK(BM_MutexPingPong)->UseRealTime()->MeasureProcessCPUTime();

void BM_FullestRoundTrip(benchmark::State& state) { RoundTrip(state, PlaceFullestProbe); }
BENCHMARK(BM_FullestRoundTrip)->UseRealTime()->MeasureProcessCPUTime();

void BM_FullestPingPong(benchmark::State& state) {
  static const std::size_t bytes = RecordBytes(PlaceFullestProbe);
  PingPong(state, bytes);
}
BENCHMARK(BM_FullestPingPong)->UseRealTime()->MeasureProcessCPUTime();

const Pair kSmall({.id = "5b",
                   .title = "round trip, header entries only",
                   .subject = "BM_RecordRoundTrip",
                   .peer = "BM_MutexPingPong",
                   .peerTitle = "condition-variable ping-pong with memcpy",
                   .goal = Goal::TimeAtMost,
                   .limit = 1.2,
                   .processorId = "5d"});
const Pair kFullest({.id = "5",
                     .title = "round trip, fullest probe",
                     .subject = "BM_FullestRoundTrip",
                     .peer = "BM_FullestPingPong",
                     .peerTitle = "condition-variable ping-pong with memcpy",
                     .goal = Goal::TimeAtMost,
                     .limit = 1.3,
                     .processorId = "5c"});

}  // namespace

}  // namespace bench
