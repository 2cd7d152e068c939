// The data segment registers: a load checks the descriptor as the processor does, an
// access through a register is checked against the copy loaded, and a register whose
// slot has changed since its load is never used.
#include <gtest/gtest.h>

#include <functional>

#include "common/deadline.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/segment_registers.h"

namespace {

using platform::AccessKind;
using platform::Machine;
using platform::SegmentRegister;
using platform::SegmentType;

constexpr SegmentRegister kEs = SegmentRegister::Es;
constexpr std::uint32_t kSize = 100;

// A machine with the test's thread bound to it, inside the kernel as the driver runs.
struct Bound {
  Machine m;
  Machine::Binding t{m, m.KernelProcess()};
  Machine::KernelSection inside;

  std::uint16_t Segment(SegmentType type = SegmentType::DataReadWrite, std::uint8_t dpl = 0, std::uint8_t rpl = 0) {
    return m.AllocSegment({.size = kSize, .type = type, .dpl = dpl, .rpl = rpl});
  }
};

struct FaultCase {
  const char* name;
  std::function<void(Bound&)> run;
  const char* line;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

void LoadFreed(Bound& b) {
  const std::uint16_t sel = b.Segment();
  b.m.FreeSegment(sel);
  platform::LoadSegment(kEs, sel);
}

// Loaded, then its slot freed and, unless `replace` is false, filled again with a
// segment of the same size, type and privilege: nothing but the change itself tells.
void UseAfterTheSlotChanged(Bound& b, bool replace) {
  const std::uint16_t sel = b.Segment();
  platform::LoadSegment(kEs, sel);
  b.m.FreeSegment(sel);
  if (replace) b.m.PlaceSegment(platform::SelectorIndex(sel), {.size = kSize});
  platform::AccessThrough(kEs, 0, 1, AccessKind::Read);
}

const FaultCase kFaults[] = {
    {"LoadOfAFreedSlot", LoadFreed, "general protection fault: load of [0-9A-F]{4} into ES"},
    {"LoadOfASystemSegment", [](Bound& b) { platform::LoadSegment(kEs, b.Segment(SegmentType::System)); },
     "load of [0-9A-F]{4} into ES"},
    {"LoadOfExecuteOnlyCode", [](Bound& b) { platform::LoadSegment(kEs, b.Segment(SegmentType::CodeExecuteOnly)); },
     "load of [0-9A-F]{4} into ES"},
    {"LoadWithAnRplAboveTheDpl",
     [](Bound& b) { platform::LoadSegment(kEs, b.Segment(SegmentType::DataReadWrite, 0, 3)); },
     "load of [0-9A-F]{4} into ES"},
    {"AccessThroughTheNullSelector",
     [](Bound&) {
       platform::LoadSegment(kEs, 0);
       platform::AccessThrough(kEs, 0, 1, AccessKind::Read);
     },
     "read of 1 bytes at 0000:0000 through ES, which holds the null selector"},
    {"WriteThroughReadOnlyData",
     [](Bound& b) {
       platform::LoadSegment(kEs, b.Segment(SegmentType::DataReadOnly));
       platform::AccessThrough(kEs, 0, 1, AccessKind::Write);
     },
     "write of 1 bytes at [0-9A-F]{4}:0000 through ES"},
    {"WriteThroughReadableCode",
     [](Bound& b) {
       platform::LoadSegment(kEs, b.Segment(SegmentType::CodeExecuteRead));
       platform::AccessThrough(kEs, 0, 1, AccessKind::Write);
     },
     "write of 1 bytes at [0-9A-F]{4}:0000 through ES"},
    {"WordAtTheLimit",
     [](Bound& b) {
       platform::LoadSegment(kEs, b.Segment());
       platform::AccessThrough(kEs, kSize - 1, 2, AccessKind::Read);
     },
     "read of 2 bytes at [0-9A-F]{4}:0063 through ES"},
    {"AccessAfterTheSlotWasFreed", [](Bound& b) { UseAfterTheSlotChanged(b, false); },
     "read of 1 bytes at [0-9A-F]{4}:0000 through ES, whose descriptor has changed since it was loaded"},
    {"AccessAfterTheSlotWasFilledAgainAlike", [](Bound& b) { UseAfterTheSlotChanged(b, true); },
     "whose descriptor has changed since it was loaded"},
    {"AccessAfterAnInterruptAtItsWindowFreedTheSlot",
     [](Bound& b) {
       const std::uint16_t sel = b.Segment();
       platform::LoadSegment(kEs, sel);
       platform::ArmInterrupt(1, [&b, sel] { b.m.FreeSegment(sel); });
       platform::AccessThrough(kEs, 0, 1, AccessKind::Read);
     },
     "whose descriptor has changed since it was loaded"},
};

class SegmentRegisterDeathTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SegmentRegisterDeathTest, IsAProtectionFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        Bound b;
        GetParam().run(b);
      },
      GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(, SegmentRegisterDeathTest, ::testing::ValuesIn(kFaults),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(SegmentRegisters, AnAccessReachesTheLoadedSegmentsBytesWhereItsRightsAllow) {
  Bound b;
  const std::uint16_t data = b.Segment();
  const std::uint16_t code = b.Segment(SegmentType::CodeExecuteRead);
  platform::LoadSegment(kEs, data);
  EXPECT_EQ(platform::AccessThrough(kEs, kSize - 2, 2, AccessKind::Write), b.m.Bytes(data).data() + kSize - 2);
  platform::LoadSegment(SegmentRegister::Ds, code);
  EXPECT_EQ(platform::AccessThrough(SegmentRegister::Ds, 3, 1, AccessKind::Read), b.m.Bytes(code).data() + 3);
  EXPECT_EQ(platform::SegmentSelector(kEs), data);
  EXPECT_EQ(platform::SegmentSelector(SegmentRegister::Ds), code);
}

// A change to another slot of the table leaves the register as good as it was.
TEST(SegmentRegisters, AChangeToAnotherSlotLeavesTheRegisterInUse) {
  Bound b;
  const std::uint16_t sel = b.Segment();
  platform::LoadSegment(kEs, sel);
  b.m.FreeSegment(b.Segment());
  EXPECT_EQ(platform::AccessThrough(kEs, 0, 1, AccessKind::Read), b.m.Bytes(sel).data());
}

// The copy a register holds answers VERR, VERW and LSL only while it is the slot's.
TEST(SegmentRegisters, TheChecksOfALoadedSelectorSeeItsSlotAsItIsNow) {
  Bound b;
  const std::uint16_t sel = b.Segment();
  platform::LoadSegment(kEs, sel);
  ASSERT_TRUE(platform::VerifyWrite(sel));
  b.m.FreeSegment(sel);
  b.m.PlaceSegment(platform::SelectorIndex(sel), {.size = 10, .type = SegmentType::DataReadOnly});
  EXPECT_TRUE(platform::VerifyRead(sel));
  EXPECT_FALSE(platform::VerifyWrite(sel));
  EXPECT_EQ(platform::SegmentLimit(sel), std::optional<std::uint16_t>(9));
}

// A handler that loads ES for its own work gives the interrupted code its ES back.
TEST(SegmentRegisters, AnInterruptHandlerLeavesTheInterruptedCodesRegistersAsTheyWere) {
  Bound b;
  const std::uint16_t mine = b.Segment();
  const std::uint16_t handlers = b.Segment();
  platform::LoadSegment(kEs, mine);
  platform::ArmInterrupt(1, [handlers] {
    platform::LoadSegment(kEs, handlers);
    platform::AccessThrough(kEs, 0, 1, AccessKind::Write);
  });
  EXPECT_EQ(platform::AccessThrough(kEs, 0, 1, AccessKind::Read), b.m.Bytes(mine).data());
  EXPECT_FALSE(platform::InterruptArmed()) << "the handler ran at the access's window";
  EXPECT_EQ(platform::SegmentSelector(kEs), mine);
}

}  // namespace
