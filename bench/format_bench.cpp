// The formatter beside the bare copy of the bytes it produces: the fullest probe, and
// records filled to the last byte by raw data items.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "probes.h"
#include "record/formatter.h"
#include "record/record_buffer.h"
#include "report.h"
#include "world.h"

namespace bench {

namespace {

constexpr std::uint32_t kProbeNumber = 0x2A;

// The record of a probe, formatted once.
std::vector<std::uint8_t> RecordOf(const PlacedProbe& probe) {
  record::EmptyRecord();
  record::FormatProbe(probe.block, probe.number);
  const record::RecordBuffer& r = record::Record();
  return std::vector<std::uint8_t>(r.data, r.data + r.length);
}

// Formats one probe over and over, inside the kernel as the report entry runs it.
void FormatLoop(benchmark::State& state, const PlacedProbe& probe) {
  platform::Machine::KernelSection inKernel;
  for (auto _ : state) {
    record::EmptyRecord();
    benchmark::DoNotOptimize(record::FormatProbe(probe.block, probe.number));
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<std::uint16_t>(record::Record().length);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record::Record().length);
}

// The peer: one memcpy of the same number of bytes into a record-sized buffer.
void CopyLoop(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> target(record::kRecordCapacity);
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_FormatFullestProbe(benchmark::State& state) {
  World w;
  const PlacedProbe probe = PlaceFullestProbe(w.machine);
  FormatLoop(state, probe);
}
BENCHMARK(BM_FormatFullestProbe);

void BM_CopyFullestRecord(benchmark::State& state) {
  World w;
  const PlacedProbe probe = PlaceFullestProbe(w.machine);
  CopyLoop(state, RecordOf(probe));
}
BENCHMARK(BM_CopyFullestRecord);

const Pair kFullest({.id = "1",
                     .title = "FormatProbe, fullest probe",
                     .subject = "BM_FormatFullestProbe",
                     .peer = "BM_CopyFullestRecord",
                     .peerTitle = "memcpy of its record",
                     .goal = Goal::TimeAtMost,
                     .limit = 8});

void FullRecord(benchmark::State& state, int items) {
  World w;
  const PlacedProbe probe = PlaceFullRecordProbe(w.machine, items, kProbeNumber);
  FormatLoop(state, probe);
}

void BM_Copy50000(benchmark::State& state) {
  CopyLoop(state, std::vector<std::uint8_t>(record::kRecordCapacity, 0x33));
}
BENCHMARK(BM_Copy50000);

// A few large items, as a driver dumps its buffers; and the most items a data block
// may carry, where the cost of each item shows.
void BM_FormatFullRecord12(benchmark::State& state) { FullRecord(state, 12); }
void BM_FormatFullRecord300(benchmark::State& state) { FullRecord(state, 300); }
BENCHMARK(BM_FormatFullRecord12);
BENCHMARK(BM_FormatFullRecord300);

const Pair kFull12({.id = "2",
                    .title = "full record: 12 raw data items",
                    .subject = "BM_FormatFullRecord12",
                    .peer = "BM_Copy50000",
                    .peerTitle = "memcpy of 50000 bytes",
                    .goal = Goal::TimeAtMost,
                    .limit = 1.6});
const Pair kFull300({.id = "2b",
                     .title = "full record: 300 raw data items",
                     .subject = "BM_FormatFullRecord300",
                     .peer = "BM_Copy50000",
                     .peerTitle = "memcpy of 50000 bytes",
                     .goal = Goal::TimeAtMost,
                     .limit = 7});

// The cost of one more data item: a block of 300 small items beside one of 150 of the
// same length, the difference over the 150 items the larger one adds. Everything but
// the items (the other entries, the block's own checks, the loop around each format)
// is the same on both sides and drops out; what is left is each item's probes, its
// checks and its entry with its few bytes.
constexpr int kFewItems = 150, kManyItems = 300;
constexpr std::uint32_t kSmallItemBytes = 16;

void SmallItems(benchmark::State& state, int items) {
  World w;
  const PlacedProbe probe = PlaceRawItemsProbe(w.machine, items, kSmallItemBytes, kProbeNumber);
  FormatLoop(state, probe);
}
void BM_FormatSmallItems150(benchmark::State& state) { SmallItems(state, kFewItems); }
void BM_FormatSmallItems300(benchmark::State& state) { SmallItems(state, kManyItems); }
BENCHMARK(BM_FormatSmallItems150);
BENCHMARK(BM_FormatSmallItems300);

const Pair kPerItem({.id = "2c",
                     .title = "cost per data item: 300 raw items of 16 bytes beside 150",
                     .subject = "BM_FormatSmallItems300",
                     .peer = "BM_FormatSmallItems150",
                     .peerTitle = "150 items",
                     .goal = Goal::DifferencePerItemAtMost,
                     .limit = 25e-9,
                     .items = kManyItems - kFewItems});

}  // namespace

}  // namespace bench
