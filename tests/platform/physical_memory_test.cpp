// Physical memory: where blocks go, that freed space is used again, and what every
// caller sees when memory or the descriptor table runs out.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/caller_memory.h"
#include "platform/cpu.h"
#include "platform/kernel_objects.h"
#include "platform/machine.h"
#include "platform/process_services.h"
#include "platform/requests.h"

namespace {

using platform::Claim;
using platform::Machine;
using platform::PhysicalMemory;
using platform::SegmentType;

constexpr std::uint32_t kPage = PhysicalMemory::kPage;
constexpr std::uint32_t kBottom = PhysicalMemory::kBottom;

std::uint32_t Allocate(PhysicalMemory& p, std::uint32_t size, Claim claim = Claim::Caller) {
  std::byte* host = nullptr;
  return p.Allocate(size, &host, claim);
}

TEST(PhysicalPlacement, BlocksArePageAlignedFromOneMegabyteWithAnUnusedPageBetween) {
  PhysicalMemory p;
  EXPECT_EQ(Allocate(p, 1), kBottom);
  EXPECT_EQ(Allocate(p, kPage), kBottom + 2 * kPage);
  EXPECT_EQ(Allocate(p, kPage + 1), kBottom + 4 * kPage);
  EXPECT_EQ(Allocate(p, 65536), kBottom + 7 * kPage);
  EXPECT_EQ(p.Blocks(), 4u);
  EXPECT_EQ(p.Placements(), 4u);
}

TEST(PhysicalPlacement, AFreedBlocksSpaceGoesToTheFirstBlockThatFitsIt) {
  PhysicalMemory p;
  const std::uint32_t a = Allocate(p, 3 * kPage);  // 4 pages with its gap
  const std::uint32_t b = Allocate(p, kPage);
  p.Release(a);
  EXPECT_EQ(Allocate(p, 4 * kPage), b + 2 * kPage) << "too big for the gap: after the last block";
  EXPECT_EQ(Allocate(p, kPage), a) << "the first gap that holds it";
  EXPECT_EQ(Allocate(p, kPage), a + 2 * kPage) << "the rest of the same gap";
  EXPECT_EQ(Allocate(p, 1), kBottom + 11 * kPage) << "after the four pages and their gap";
}

TEST(PhysicalPlacement, ABlockHeldTwiceGoesOnlyWhenBothHaveReleasedIt) {
  PhysicalMemory p;
  std::byte* host = nullptr;
  const std::uint32_t a = p.Allocate(16, &host);
  p.Retain(a);
  p.Release(a);
  EXPECT_EQ(p.HostAt(a, 16), host);
  EXPECT_NE(Allocate(p, 16), a);
  p.Release(a);
  EXPECT_EQ(p.HostAt(a, 16), nullptr);
  EXPECT_EQ(Allocate(p, 16), a);
}

// What a record cycle does to physical memory, many times over: the address space it
// takes stays where it was, however many blocks come and go.
TEST(PhysicalPlacement, CyclesOfPlacingAndFreeingKeepToTheSameAddresses) {
  PhysicalMemory p;
  const std::uint32_t kept = Allocate(p, 61632);
  const std::uint32_t first = Allocate(p, 32);
  p.Release(first);
  constexpr int kCycles = 250000;  // each placing 20 KB of address space: 5 GB in all
  for (int i = 0; i < kCycles; ++i) {
    const std::uint32_t packet = Allocate(p, 32);
    const std::uint32_t stack = Allocate(p, 8192);
    ASSERT_EQ(packet, first) << "cycle " << i;
    ASSERT_NE(stack, 0u) << "cycle " << i;
    p.Release(stack);
    p.Release(packet);
  }
  EXPECT_EQ(p.Blocks(), 1u);
  EXPECT_NE(p.HostAt(kept, 61632), nullptr);
  EXPECT_EQ(p.Placements(), 2u + 2u * kCycles);
}

TEST(PhysicalExhaustion, NothingFitsAnswersZeroAndKernelBlocksMayUseTheReserve) {
  PhysicalMemory p;
  p.SetTop(kBottom + 4 * kPage + PhysicalMemory::kKernelReserve);
  EXPECT_EQ(Allocate(p, kPage), kBottom);
  EXPECT_EQ(Allocate(p, kPage), kBottom + 2 * kPage);
  EXPECT_EQ(Allocate(p, 1), 0u);
  std::byte storage[16];
  EXPECT_EQ(p.Adopt(storage, sizeof storage), 0u);
  EXPECT_EQ(p.Blocks(), 2u) << "a failed placement leaves no block";
  EXPECT_EQ(p.Placements(), 2u);
  EXPECT_EQ(Allocate(p, 1, Claim::Kernel), kBottom + 4 * kPage);

  p.Release(kBottom);
  EXPECT_EQ(Allocate(p, 1), kBottom) << "freed space is there for callers again";
}

TEST(PhysicalExhaustion, NothingIsPlacedAcrossTheTop) {
  PhysicalMemory p;
  p.SetTop(kBottom + 17 * kPage);  // one 64 KB block and its gap, for the kernel
  EXPECT_EQ(Allocate(p, 65536, Claim::Kernel), kBottom);
  EXPECT_EQ(Allocate(p, 1, Claim::Kernel), 0u);
}

// --- the machine's allocations when memory has run out

// A machine whose callers have room left for one 64 KB segment and one page more,
// which holds nothing (a block takes at least two pages with its gap).
struct SmallMachine {
  SmallMachine() {
    const std::uint16_t probe = m.AllocSegment({.size = 1});
    const std::uint32_t free = m.Lookup(probe, nullptr)->physical;
    m.FreeSegment(probe);
    m.Physical().SetTop(free + 18 * kPage + PhysicalMemory::kKernelReserve);
  }
  Machine m;
};

struct Allocation {
  const char* what;
  std::function<std::uint16_t(Machine&)> make;
};
void PrintTo(const Allocation& c, std::ostream* os) { *os << c.what; }

class WhenMemoryIsOut : public ::testing::TestWithParam<Allocation> {};

TEST_P(WhenMemoryIsOut, AllocationAnswersZeroLeavesNothingAndWorksOnceMemoryIsFreed) {
  SmallMachine small;
  Machine& m = small.m;
  const std::uint16_t filler = m.AllocSegment({.size = 65536});
  ASSERT_NE(filler, 0);
  const std::uint16_t gdt = m.GdtInUse();
  const std::size_t blocks = m.Physical().Blocks();

  EXPECT_EQ(GetParam().make(m), 0);
  EXPECT_EQ(m.GdtInUse(), gdt);
  EXPECT_EQ(m.Physical().Blocks(), blocks);

  m.FreeSegment(filler);
  EXPECT_NE(GetParam().make(m), 0);
}

std::array<std::byte, 65536> storage;

INSTANTIATE_TEST_SUITE_P(
    Kinds, WhenMemoryIsOut,
    ::testing::Values(Allocation{"segment", [](Machine& m) { return m.AllocSegment({.size = 1}); }},
                      Allocation{"huge_object", [](Machine& m) { return m.AllocHuge(1, 16, {}); }},
                      Allocation{"mapped_storage", [](Machine& m) { return m.MapStorage(storage.data(), 16, {}); }},
                      Allocation{"placed_segment", [](Machine& m) { return m.PlaceSegment(200, {.size = 16}); }},
                      Allocation{"ldt_segment",
                                 [](Machine& m) { return m.AllocSegment({.size = 1, .ldt = &m.KernelProcess()}); }}),
    [](const ::testing::TestParamInfo<Allocation>& param) { return std::string(param.param.what); });

// Room for its first segment but not its second: the object is all or nothing.
TEST(WhenMemoryIsOut, AHugeObjectThatDoesNotFitGivesBackItsFirstSegment) {
  SmallMachine small;
  EXPECT_EQ(small.m.AllocHuge(2, 1, {}), 0);
  EXPECT_NE(small.m.AllocSegment({.size = 65536}), 0);
}

TEST(WhenMemoryIsOut, DosAllocSegAnswersNotEnoughMemory) {
  SmallMachine small;
  Machine& m = small.m;
  platform::Process& p = m.CreateProcess();
  platform::CallerMemory mem(m, {.size = 16, .dpl = 3, .rpl = 3, .ldt = &p});
  while (m.AllocSegment({.size = 1}) != 0) {}
  Machine::Binding thread(m, p);
  const platform::FarPtr out = mem.Reserve(2);
  EXPECT_EQ(platform::DosAllocSeg(16, out, 0), platform::dos::kErrorNotEnoughMemory);
  EXPECT_EQ(m.Objects().SegmentsHeld(p), 0u);
}

TEST(WhenMemoryIsOut, TheKernelStillHasRequestPacketsAndThreadStacks) {
  SmallMachine small;
  Machine& m = small.m;
  while (m.AllocSegment({.size = 1}) != 0) {}
  Machine::Binding thread(m, m.KernelProcess());
  platform::RequestPacket packet(m, platform::request::kOpen);
  EXPECT_NE(packet.Address().selector, 0);
  EXPECT_EQ(packet.Byte(platform::request::kCommand), platform::request::kOpen);
}

// --- the descriptor table

TEST(WhenTheGdtIsFull, CallersStopShortOfTheKernelsReserve) {
  Machine m;
  std::uint16_t callers = 0;
  while (m.AllocSegment({.size = 1}) != 0) ++callers;
  EXPECT_EQ(m.GdtInUse(), platform::DescriptorTable::kSlots - 1 - Machine::kReservedGdtSlots);
  EXPECT_EQ(m.AllocHuge(1, 1, {}), 0);

  Machine::Binding thread(m, m.KernelProcess());
  platform::RequestPacket packet(m, platform::request::kOpen);
  EXPECT_NE(packet.Address().selector, 0);
  EXPECT_NE(m.AllocSegment({.size = 1, .claim = Claim::Kernel}), 0);
  EXPECT_GT(callers, 7000);
}

TEST(WhenTheLdtIsFull, PhysToUVirtFailsWithCarry) {
  Machine m;
  const std::uint16_t target = m.AllocSegment({.size = 64});
  platform::Process& p = m.CreateProcess();
  Machine::Binding thread(m, p);  // its stack is a GDT segment
  while (m.AllocSegment({.size = 1, .ldt = &p}) != 0) {}
  Machine::KernelSection inKernel;
  platform::Registers r;
  r.dx = 0x0117;  // PhysToUVirt, a data selector
  r.SetAxBx(m.Lookup(target, nullptr)->physical);
  r.cx = 64;
  platform::FarCall(m.DevHlpEntry(), r);
  EXPECT_TRUE(r.flags & platform::kCarryFlag);
  EXPECT_TRUE(m.ServiceLog().back().failed);
}

// --- what a long run keeps

TEST(ServiceLog, KeepsTheMostRecentCallsAndCountsThemAll) {
  Machine m;
  Machine::Binding thread(m, m.KernelProcess());
  Machine::KernelSection inKernel;
  const std::uint64_t calls = Machine::kServiceLogKept + 10;
  for (std::uint64_t i = 0; i < calls; ++i) {
    platform::Registers r;
    const bool last = i + 1 == calls;
    r.dx = last ? 0x0024 : 0x0005;  // ProcRun, and last GetDOSVar
    r.ax = last ? 1 : 0;
    platform::FarCall(m.DevHlpEntry(), r);
  }
  const auto log = m.ServiceLog();
  EXPECT_EQ(log.size(), Machine::kServiceLogKept);
  EXPECT_EQ(log.back().function, 0x24);
  EXPECT_EQ(m.ServiceCalls(), calls);
}

}  // namespace
