// FarCopy of 50000 bytes that run across the 64 KB boundary of a huge object, beside
// one memcpy of as many bytes; and the cost of a single far access.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/caller_memory.h"
#include "platform/machine.h"
#include "report.h"
#include "support/far_memory.h"
#include "world.h"

namespace bench {

namespace {

constexpr std::uint16_t kCount = 50000;
constexpr std::uint16_t kBeforeBoundary = 25000;  // half the bytes in each segment

void BM_FarCopyAcrossBoundary(benchmark::State& state) {
  World w;
  const std::uint16_t huge = w.machine.AllocHuge(2, 65536, {});
  const std::uint16_t flat = w.machine.AllocSegment({});
  const support::FarPtr source{static_cast<std::uint16_t>(0x10000 - kBeforeBoundary), huge};
  const support::FarPtr target{0, flat};
  for (auto _ : state) {
    benchmark::DoNotOptimize(support::FarCopy(target, source, kCount));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCount);
}
BENCHMARK(BM_FarCopyAcrossBoundary);

void BM_Copy50000Flat(benchmark::State& state) {
  std::vector<std::uint8_t> source(kCount, 0x5A), target(65536);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kCount);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCount);
}
BENCHMARK(BM_Copy50000Flat);

const Pair kFarCopy({.id = "4",
                     .title = "FarCopy of 50000 bytes across a 64 KB boundary",
                     .subject = "BM_FarCopyAcrossBoundary",
                     .peer = "BM_Copy50000Flat",
                     .peerTitle = "memcpy of 50000 bytes",
                     .goal = Goal::TimeAtMost,
                     .limit = 1.5});

// What one far access costs on the stand-in: every one is a descriptor-table lookup
// with the processor's type, privilege and limit tests, and an interrupt window.
// Probing how far a pointer reaches is two of them (VERR, then LSL). Measured inside
// the kernel, as the driver makes them.
void BM_FarByte(benchmark::State& state) {
  World w;
  platform::CallerMemory memory(w.machine, {.size = 64});
  const support::FarPtr p = memory.PutText("x");
  platform::Machine::KernelSection inKernel;
  for (auto _ : state) benchmark::DoNotOptimize(support::FarByte(p));
}
BENCHMARK(BM_FarByte);

void BM_ReachableLength(benchmark::State& state) {
  World w;
  platform::CallerMemory memory(w.machine, {.size = 64});
  const support::FarPtr p = memory.PutText("x");
  platform::Machine::KernelSection inKernel;
  for (auto _ : state) benchmark::DoNotOptimize(support::ReachableLength(p));
}
BENCHMARK(BM_ReachableLength);

// The same access from a process's own code, outside the kernel: its lookup takes the
// descriptor table's lock, since other threads may be installing segments in the table.
void BM_FarByteOutsideTheKernel(benchmark::State& state) {
  World w;
  platform::CallerMemory memory(w.machine, {.size = 64});
  const support::FarPtr p = memory.PutText("x");
  for (auto _ : state) benchmark::DoNotOptimize(support::FarByte(p));
}
BENCHMARK(BM_FarByteOutsideTheKernel);

const Pair kFarByte(
    {.id = "1a", .title = "one far byte read on the stand-in (FarByte)", .subject = "BM_FarByte", .goal = Goal::None});
const Pair kReach({.id = "1b",
                   .title = "one reach probe on the stand-in (ReachableLength)",
                   .subject = "BM_ReachableLength",
                   .goal = Goal::None});
const Pair kFarByteOutside({.id = "1c",
                            .title = "one far byte read from a process's own code, outside the kernel",
                            .subject = "BM_FarByteOutsideTheKernel",
                            .goal = Goal::None});

}  // namespace

}  // namespace bench
