// Segments placed at a slot of the caller's choosing, as a caller's memory image names them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cpu.h"
#include "platform/descriptor.h"
#include "platform/machine.h"

namespace {

using platform::Machine;
using platform::SegmentType;

TEST(PlacedSegment, LiesAtTheSlotAskedForWithItsLimitTypeAndPrivilege) {
  Machine m;
  const std::uint16_t sel = m.PlaceSegment(32, {.size = 0x80, .type = SegmentType::DataReadOnly, .dpl = 2, .rpl = 1});
  EXPECT_EQ(sel, 0x0101);
  const platform::Descriptor* d = m.Lookup(0x0100, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, SegmentType::DataReadOnly);
  EXPECT_EQ(d->dpl, 2);
  EXPECT_EQ(d->limit, 0x7F);
  const auto bytes = m.Bytes(0x0103);
  EXPECT_EQ(bytes.size(), 0x80u);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; }));
}

TEST(PlacedSegment, ATakenSlotOrASlotOutsideTheTableIsRefused) {
  Machine m;
  ASSERT_NE(m.PlaceSegment(40, {.size = 16}), 0);
  EXPECT_EQ(m.PlaceSegment(40, {.size = 16}), 0);
  EXPECT_EQ(m.PlaceSegment(0, {.size = 16}), 0);
  EXPECT_EQ(m.PlaceSegment(platform::DescriptorTable::kSlots, {.size = 16}), 0);
  EXPECT_EQ(m.PlaceSegment(41, {.size = 0}), 0);
  EXPECT_EQ(m.PlaceSegment(41, {.size = 65537}), 0);
  EXPECT_EQ(m.PlaceSegment(41, {.size = 16, .type = SegmentType::Empty}), 0);
  EXPECT_NE(m.PlaceSegment(41, {.size = 65536}), 0);  // a refusal took nothing
}

TEST(PlacedSegment, AllocationPassesOverPlacedSlotsAndFreeingGivesThemBack) {
  Machine m;
  const std::uint16_t before = m.GdtInUse();
  // Place the next slots that allocation would hand out.
  const std::uint16_t probe = m.AllocSegment({.size = 16});
  const std::uint16_t next = platform::SelectorIndex(probe);
  ASSERT_TRUE(m.FreeSegment(probe));
  ASSERT_NE(m.PlaceSegment(next, {.size = 16}), 0);
  const std::uint16_t other = m.AllocSegment({.size = 16});
  EXPECT_NE(platform::SelectorIndex(other), next);
  EXPECT_TRUE(m.FreeSegment(platform::MakeSelector(next, platform::Table::Gdt, 0)));
  EXPECT_TRUE(m.FreeSegment(other));
  EXPECT_EQ(m.GdtInUse(), before);
}

TEST(PlacedSegment, TheProcessorChecksFollowItsTypeAndPrivilege) {
  Machine m;
  struct Case {
    SegmentType type;
    std::uint8_t dpl;
    std::uint16_t selector;  // as a pointer names it, with its RPL
    bool reads, writes;
  } cases[] = {
      {SegmentType::DataReadWrite, 3, 0x0100, true, true},
      {SegmentType::DataReadWrite, 0, 0x0103, false, false},  // RPL 3 above DPL 0
      {SegmentType::DataReadOnly, 3, 0x0100, true, false},
      {SegmentType::CodeExecuteRead, 3, 0x0100, true, false},
      {SegmentType::CodeExecuteOnly, 3, 0x0100, false, false},
      {SegmentType::System, 3, 0x0100, false, false},
  };
  Machine::Binding self(m, m.KernelProcess());
  for (const Case& c : cases) {
    ASSERT_NE(m.PlaceSegment(32, {.size = 16, .type = c.type, .dpl = c.dpl}), 0);
    EXPECT_EQ(platform::VerifyRead(c.selector), c.reads) << static_cast<int>(c.type);
    EXPECT_EQ(platform::VerifyWrite(c.selector), c.writes) << static_cast<int>(c.type);
    ASSERT_TRUE(m.FreeSegment(0x0100));
  }
}

}  // namespace
