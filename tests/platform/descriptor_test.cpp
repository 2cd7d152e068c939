// The processor's checks as the stand-in makes them, and the segments it hands out.
#include <gtest/gtest.h>

#include <functional>

#include "common/deadline.h"
#include "platform/cpu.h"
#include "platform/machine.h"

namespace {

using platform::Machine;
using platform::SegmentType;

struct CheckCase {
  const char* name;
  SegmentType type;
  std::uint8_t dpl;
  std::uint8_t rpl;
  bool reads;
  bool writes;
};

TEST(DescriptorChecks, FollowTypeAndPrivilegeAtLevelZero) {
  const CheckCase cases[] = {
      {"read/write data", SegmentType::DataReadWrite, 0, 0, true, true},
      {"read-only data", SegmentType::DataReadOnly, 0, 0, true, false},
      {"execute/read code", SegmentType::CodeExecuteRead, 0, 0, true, false},
      {"execute-only code", SegmentType::CodeExecuteOnly, 0, 0, false, false},
      {"system", SegmentType::System, 0, 0, false, false},
      {"DPL 3 seen with RPL 3", SegmentType::DataReadWrite, 3, 3, true, true},
      {"DPL 0 seen with RPL 3", SegmentType::DataReadWrite, 0, 3, false, false},
      {"DPL 2 seen with RPL 1", SegmentType::DataReadWrite, 2, 1, true, true},
  };
  Machine m;
  Machine::Binding t(m, m.KernelProcess());
  for (const CheckCase& c : cases) {
    const std::uint16_t sel = m.AllocSegment({.size = 100, .type = c.type, .dpl = c.dpl, .rpl = c.rpl});
    ASSERT_NE(sel, 0) << c.name;
    EXPECT_EQ(platform::VerifyRead(sel), c.reads) << c.name;
    EXPECT_EQ(platform::VerifyWrite(sel), c.writes) << c.name;
  }
}

TEST(DescriptorChecks, RejectSelectorsThatNameNothing) {
  Machine m;
  platform::Process& p = m.CreateProcess();
  Machine::Binding t(m, p);
  const std::uint16_t freed = m.AllocSegment({.size = 16});
  m.FreeSegment(freed);
  const std::uint16_t unknownLdt = platform::MakeSelector(100, platform::Table::Ldt, 0);
  for (std::uint16_t sel : {std::uint16_t{0}, std::uint16_t{3}, freed, unknownLdt, std::uint16_t{0xFFFF}}) {
    EXPECT_FALSE(platform::VerifyRead(sel)) << sel;
    EXPECT_FALSE(platform::VerifyWrite(sel)) << sel;
    EXPECT_FALSE(platform::SegmentLimit(sel).has_value()) << sel;
  }
}

TEST(DescriptorChecks, LdtSelectorsBelongToTheRunningProcess) {
  Machine m;
  platform::Process& a = m.CreateProcess();
  platform::Process& b = m.CreateProcess();
  const std::uint16_t sel = m.AllocSegment({.size = 32, .ldt = &a});
  ASSERT_EQ(platform::SelectorTable(sel), platform::Table::Ldt);
  {
    Machine::Binding t(m, a);
    EXPECT_TRUE(platform::VerifyRead(sel));
    EXPECT_EQ(platform::SegmentLimit(sel), 31);
  }
  {
    Machine::Binding t(m, b);
    EXPECT_FALSE(platform::VerifyRead(sel));
  }
}

TEST(Segments, LimitIsSizeLessOneAndA64KSegmentHasLimitFFFF) {
  Machine m;
  Machine::Binding t(m, m.KernelProcess());
  EXPECT_EQ(platform::SegmentLimit(m.AllocSegment({.size = 1})), 0);
  EXPECT_EQ(platform::SegmentLimit(m.AllocSegment({.size = 65536})), 0xFFFF);
  EXPECT_EQ(m.AllocSegment({.size = 0}), 0);
  EXPECT_EQ(m.AllocSegment({.size = 65537}), 0);
}

TEST(Segments, HugeObjectSelectorsLieEightApart) {
  Machine m;
  Machine::Binding t(m, m.KernelProcess());
  const std::uint16_t first = m.AllocHuge(3, 100, {.type = SegmentType::DataReadWrite});
  ASSERT_NE(first, 0);
  EXPECT_EQ(platform::SegmentLimit(first), 0xFFFF);
  EXPECT_EQ(platform::SegmentLimit(static_cast<std::uint16_t>(first + 8)), 0xFFFF);
  EXPECT_EQ(platform::SegmentLimit(static_cast<std::uint16_t>(first + 16)), 99);
  EXPECT_FALSE(platform::SegmentLimit(static_cast<std::uint16_t>(first + 24)).has_value());
}

TEST(Segments, TablesHold8191SelectorsAndFreeingGivesThemBack) {
  Machine m;
  platform::Process& p = m.CreateProcess();
  std::vector<std::uint16_t> sels;
  for (;;) {
    const std::uint16_t s = m.AllocSegment({.size = 1, .ldt = &p});
    if (s == 0) break;
    sels.push_back(s);
  }
  EXPECT_EQ(sels.size(), 8191u);
  EXPECT_TRUE(m.FreeSegment(sels[10], &p));
  EXPECT_EQ(m.AllocSegment({.size = 1, .ldt = &p}), sels[10]);
}

TEST(Segments, PhysicalAliasSharesTheBytes) {
  Machine m;
  platform::Process& p = m.CreateProcess();
  Machine::Binding t(m, p);
  const std::uint16_t sel = m.AllocSegment({.size = 4096});
  const std::uint32_t physical = m.Lookup(sel, nullptr)->physical;
  const std::uint16_t alias = m.MapPhysical(physical + 100, 50, {.dpl = 3, .rpl = 3, .ldt = &p});
  ASSERT_NE(alias, 0);
  *platform::Access({0, alias}, 1, platform::AccessKind::Write) = std::byte{0x5A};
  EXPECT_EQ(m.Bytes(sel)[100], std::byte{0x5A});
  EXPECT_EQ(m.MapPhysical(physical + 4090, 50, {.ldt = &p}), 0) << "a range beyond its block maps nothing";
}

// A table's generation is what the descriptor caches and segment registers trust: every
// change to a slot moves the table to a new generation and marks the slot changed
// since the old one; no read moves it.
TEST(DescriptorTable, EveryChangeMovesItsGenerationAndNoReadDoes) {
  platform::DescriptorTable table;
  const platform::Descriptor data{.type = SegmentType::DataReadWrite, .limit = 15};
  std::uint16_t run = 0;
  constexpr std::uint16_t kClaimed = 100;
  struct Change {
    const char* name;
    std::function<void()> make;
    std::function<std::uint16_t()> slot;  // the slot it changes, once made
  };
  const Change changes[] = {
      {"AllocateRun", [&] { run = table.AllocateRun(2).value(); }, [&] { return run; }},
      {"Set of the run's first slot", [&] { table.Set(run, data); }, [&] { return run; }},
      {"Set of the run's second slot", [&] { table.Set(static_cast<std::uint16_t>(run + 1), data); },
       [&] { return static_cast<std::uint16_t>(run + 1); }},
      {"Set of a slot in use", [&] { table.Set(run, {.type = SegmentType::DataReadOnly, .limit = 7}); },
       [&] { return run; }},
      {"Claim", [&] { ASSERT_TRUE(table.Claim(kClaimed)); }, [] { return kClaimed; }},
      {"Set of the claimed slot", [&] { table.Set(kClaimed, data); }, [] { return kClaimed; }},
      {"Free", [&] { table.Free(run); }, [&] { return run; }},
      {"Free of the claimed slot", [&] { table.Free(kClaimed); }, [] { return kClaimed; }},
  };
  for (const Change& c : changes) {
    const std::uint64_t before = table.Generation();
    c.make();
    const std::uint64_t after = table.Generation();
    EXPECT_GT(after, before) << c.name;
    EXPECT_TRUE(table.ChangedSince(c.slot(), before)) << c.name;
    EXPECT_FALSE(table.ChangedSince(c.slot(), after)) << c.name;

    std::uint64_t copiedAt = 0;
    for (std::uint16_t i : {run, static_cast<std::uint16_t>(run + 1), kClaimed}) {
      table.Find(i);
      table.CopyOf(i, copiedAt);
      table.ChangedSince(i, before);
      EXPECT_EQ(copiedAt, after) << c.name << ": a copy is taken at the generation the table is at";
    }
    table.InUse();
    EXPECT_EQ(table.Generation(), after) << c.name << ": reads leave the generation where it was";
  }
}

TEST(AccessDeathTest, BeyondTheLimitIsAProtectionFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        Machine m;
        Machine::Binding t(m, m.KernelProcess());
        const std::uint16_t sel = m.AllocSegment({.size = 10});
        platform::Access({8, sel}, 3, platform::AccessKind::Read);
      },
      "general protection fault: read of 3 bytes");
  QORDD_EXPECT_DEATH(
      {
        Machine m;
        Machine::Binding t(m, m.KernelProcess());
        const std::uint16_t sel = m.AllocSegment({.size = 10, .type = SegmentType::DataReadOnly});
        platform::Access({0, sel}, 1, platform::AccessKind::Write);
      },
      "general protection fault: write");
}

}  // namespace
