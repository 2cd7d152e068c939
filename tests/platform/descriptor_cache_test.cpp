// A thread's descriptor cache never answers for a segment that is gone or changed:
// whatever was looked up before, the next lookup sees the table as it is now.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "common/deadline.h"
#include "platform/cpu.h"
#include "platform/machine.h"

namespace {

using platform::Machine;
using platform::SegmentType;

// What is done to the slot of a segment once the running thread has used it.
enum class Change { Free, ShrinkLimit, MakeReadOnly, MakeSystem, Replace };

// The slot's segment after the change: what the checks must answer.
struct Seen {
  bool reads;
  bool writes;
  std::optional<std::uint16_t> limit;
};

struct CacheCase {
  const char* name;
  Change change;
  Seen seen;
};

constexpr std::uint16_t kFirstSize = 100;

// Frees the slot and, unless the change is a free, puts a new segment in it.
void ApplyChange(Machine& m, std::uint16_t sel, Change change) {
  ASSERT_TRUE(m.FreeSegment(sel));
  platform::SegmentRequest next{.size = kFirstSize};
  switch (change) {
    case Change::Free: return;
    case Change::ShrinkLimit: next.size = 10; break;
    case Change::MakeReadOnly: next.type = SegmentType::DataReadOnly; break;
    case Change::MakeSystem: next.type = SegmentType::System; break;
    case Change::Replace: break;
  }
  ASSERT_EQ(m.PlaceSegment(platform::SelectorIndex(sel), next), sel);
}

// Every lookup the processor makes, so that each has put the segment in the cache.
void UseEveryWay(std::uint16_t sel) {
  ASSERT_TRUE(platform::VerifyRead(sel));
  ASSERT_TRUE(platform::VerifyWrite(sel));
  ASSERT_EQ(platform::SegmentLimit(sel), std::optional<std::uint16_t>(kFirstSize - 1));
  *platform::Access({kFirstSize - 1, sel}, 1, platform::AccessKind::Write) = std::byte{0x11};
}

void ExpectSeen(Machine& m, std::uint16_t sel, const CacheCase& c) {
  EXPECT_EQ(platform::VerifyRead(sel), c.seen.reads) << c.name;
  EXPECT_EQ(platform::VerifyWrite(sel), c.seen.writes) << c.name;
  EXPECT_EQ(platform::SegmentLimit(sel), c.seen.limit) << c.name;
  if (c.seen.reads) {
    EXPECT_EQ(platform::Access({0, sel}, 1, platform::AccessKind::Read), m.Bytes(sel).data())
        << c.name << ": an access reaches the segment now in the slot";
  }
}

const CacheCase kCases[] = {
    {"freed", Change::Free, {false, false, std::nullopt}},
    {"limit shrunk", Change::ShrinkLimit, {true, true, 9}},
    {"made read-only", Change::MakeReadOnly, {true, false, kFirstSize - 1}},
    {"made a system segment", Change::MakeSystem, {false, false, std::nullopt}},
    {"replaced by another segment", Change::Replace, {true, true, kFirstSize - 1}},
};

// Where the thread that used the segment looks it up: outside the kernel, as a
// process's own code, or inside it; and who changes the slot.
struct Where {
  const char* name;
  bool inside;
  bool changedByAnotherThread;
};

constexpr Where kWheres[] = {
    {"outside the kernel, changed by the same thread", false, false},
    {"outside the kernel, changed by another thread", false, true},
    {"inside the kernel, changed by the same thread", true, false},
    {"inside the kernel, changed by another thread", true, true},
};

TEST(DescriptorCache, ALookupAfterAChangeSeesTheSlotAsItIsNow) {
  for (const Where& w : kWheres) {
    for (const CacheCase& c : kCases) {
      SCOPED_TRACE(w.name);
      Machine m;
      platform::Process& p = m.CreateProcess();
      Machine::Binding t(m, p);
      const std::uint16_t sel = m.AllocSegment({.size = kFirstSize});
      ASSERT_NE(sel, 0);
      std::optional<Machine::KernelSection> inside;
      if (w.inside) inside.emplace();
      UseEveryWay(sel);
      if (w.changedByAnotherThread) {
        // The other thread enters the kernel to change the table: this one leaves it first.
        inside.reset();
        std::thread other([&] {
          Machine::Binding b(m, p);
          Machine::KernelSection k;
          ApplyChange(m, sel, c.change);
        });
        other.join();
        if (w.inside) inside.emplace();
      } else {
        ApplyChange(m, sel, c.change);
      }
      ExpectSeen(m, sel, c);
    }
  }
}

TEST(DescriptorCacheDeathTest, AnAccessThroughAFreedOrShrunkSegmentFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        Machine m;
        Machine::Binding t(m, m.KernelProcess());
        const std::uint16_t sel = m.AllocSegment({.size = kFirstSize});
        UseEveryWay(sel);
        ApplyChange(m, sel, Change::Free);
        platform::Access({0, sel}, 1, platform::AccessKind::Read);
      },
      "general protection fault: read of 1 bytes");
  QORDD_EXPECT_DEATH(
      {
        Machine m;
        Machine::Binding t(m, m.KernelProcess());
        const std::uint16_t sel = m.AllocSegment({.size = kFirstSize});
        UseEveryWay(sel);
        ApplyChange(m, sel, Change::ShrinkLimit);
        platform::Access({kFirstSize - 1, sel}, 1, platform::AccessKind::Write);
      },
      "general protection fault: write of 1 bytes");
}

// A move is a word per window while an interrupt could come, each word an access checked
// after its window. A handler taken at one of those windows that shrinks the segment
// makes the first word past the new limit fault, though no interrupt is armed any more
// and the rest may go in one access.
TEST(DescriptorCacheDeathTest, AMoveWhoseSegmentShrinksAtAWindowFaultsPastTheNewLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        Machine m;
        Machine::Binding t(m, m.KernelProcess());
        const std::uint16_t sel = m.AllocSegment({.size = 16});
        std::byte bytes[8] = {};
        Machine::KernelSection inKernel;
        // Window 1 is the move's check of all 8 bytes, window 2 its second word's.
        platform::ArmInterrupt(2, [&] {
          m.FreeSegment(sel);
          m.PlaceSegment(platform::SelectorIndex(sel), {.size = 4});
        });
        platform::Move({0, sel}, bytes, sizeof bytes, platform::AccessKind::Read);
      },
      "general protection fault: read of 4 bytes at [0-9A-F]{4}:0004");
}

}  // namespace
