// Reads that carry their probe, the step within a segment and the walk across huge
// segments: each refuses what lies beyond its reach instead of touching it.
#include "support/reached.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/driver_machine.h"
#include "support/data_segment.h"
#include "support/far_chunks.h"

namespace {

using platform::FarPtr;
using support::Reached;
using testing_support::DriverMachine;

// A segment of `size` bytes, byte i holding i % 251 + 1 (no zero byte), probed at `offset`.
struct ReachCase {
  const char* what;
  // Both counts are 32 bits wide because a full segment's 65536 does not fit in 16.
  std::uint32_t size;
  std::uint16_t offset;
  // The bytes from `offset` to the segment's end: 65536 - 0xFFFC = 4, and 0 once `offset` is at or
  // past `size`.
  std::uint32_t reach;
  // The reads at the edge of the reach: at offset reach - n each read of n bytes is
  // allowed, at reach - n + 1 refused (when the reach is at least n).
};
// GoogleTest finds this by argument lookup and prints the case's name in place of a dump of its
// bytes.
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.what; }

class ProbedReads : public ::testing::TestWithParam<ReachCase> {
 protected:
  DriverMachine dm{false};
  // Bound to a member of `dm`, so `dm` must stay declared before it.
  platform::Machine& m = dm.machine;

  Reached ProbeCase() {
    const ReachCase& c = GetParam();
    const std::uint16_t sel = m.AllocSegment({.size = c.size});
    auto bytes = m.Bytes(sel);
    // The period of 251 does not divide 256 or 65536, so a read that is off by a power of two
    // meets a different value. The + 1 keeps zero out, which the search for 0 relies on.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte{static_cast<std::uint8_t>(i % 251 + 1)};
    return support::Probe(FarPtr{c.offset, sel});
  }
  // `at` counts from the probed offset, not from the segment's start. With offset 6, at 3 is
  // segment byte 9, which holds 10. The sum is taken in 32 bits, so it does not wrap at 0xFFFF.
  static std::uint8_t Expected(std::uint32_t at) {
    return static_cast<std::uint8_t>((GetParam().offset + at) % 251 + 1);
  }
};

TEST_P(ProbedReads, ReadUpToTheReachAndRefuseOneByteBeyond) {
  const ReachCase& c = GetParam();
  const Reached r = ProbeCase();
  ASSERT_EQ(r.Length(), c.reach);
  EXPECT_EQ(r.Empty(), c.reach == 0);
  EXPECT_TRUE(r.Covers(c.reach));
  EXPECT_FALSE(r.Covers(c.reach + 1));

  // Offsets count from 0, so the reach itself is the first one outside. In the cases with a reach
  // of 0 or 1 the subtractions below wrap to huge offsets, which must be refused as well.
  EXPECT_EQ(r.Byte(c.reach), std::nullopt);
  EXPECT_EQ(r.Word(c.reach - 1), std::nullopt) << "a word at the last byte";
  EXPECT_EQ(r.Long(c.reach - 3), std::nullopt);
  EXPECT_EQ(r.Far(c.reach - 3), std::nullopt);
  // 0xFFFFFFFF + 1 is 0 in 32 bits, so a check that merely compared offset + size with the reach
  // would let this read through.
  EXPECT_EQ(r.Byte(0xFFFFFFFFu), std::nullopt) << "an offset that would wrap the count";
  // 0xEE differs from the pattern byte that a partial copy would put in out[0] in each case that
  // gets that far, so such a copy would show.
  std::array<std::uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
  if (c.reach >= 4) {
    EXPECT_FALSE(r.CopyOut(c.reach - 3, out));
    EXPECT_EQ(out[0], 0xEE) << "a refused copy writes nothing";
    ASSERT_TRUE(r.CopyOut(c.reach - 4, out));
    EXPECT_EQ(out[3], Expected(c.reach - 1));
    EXPECT_EQ(r.Byte(c.reach - 1), Expected(c.reach - 1));
    // The low byte comes first: with size 10 and offset 6 the last two bytes are 9 and 10, and the
    // word is 0x0A09.
    EXPECT_EQ(r.Word(c.reach - 2), Expected(c.reach - 2) | Expected(c.reach - 1) << 8);
    EXPECT_TRUE(r.Long(c.reach - 4).has_value());
    EXPECT_TRUE(r.Far(c.reach - 4).has_value());
  } else {
    // Here the reach is 0 or 1, so four bytes do not fit even from the start.
    EXPECT_FALSE(r.CopyOut(0, out));
  }
  EXPECT_TRUE(r.CopyOut(c.reach, std::span<std::uint8_t>{})) << "nothing at the end is nothing to copy";
  std::vector<std::uint8_t> whole(c.reach, 0);
  ASSERT_TRUE(r.CopyOut(0, whole)) << "the whole reach, 65536 bytes included";
  if (c.reach > 0) {
    EXPECT_EQ(whole.back(), Expected(c.reach - 1));
  }

  EXPECT_FALSE(r.Sub(0, c.reach + 1).has_value());
  // An empty rest is refused, unlike the empty copy at the same offset above.
  EXPECT_FALSE(r.From(c.reach).has_value());
  if (c.reach > 0) {
    const std::optional<Reached> last = r.Sub(c.reach - 1, 1);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Length(), 1u);
    EXPECT_EQ(last->Byte(0), Expected(c.reach - 1));
    EXPECT_EQ(last->Byte(1), std::nullopt) << "a sub-span reaches no further than asked";
    // The second argument is where the search starts, and the result still counts from the start
    // of the reach. In the 64 KB case the same value also occurs earlier, so a search from 0 would
    // give another answer.
    EXPECT_EQ(r.Find(Expected(c.reach - 1), c.reach - 1), c.reach - 1);
  }
  EXPECT_EQ(r.Find(0), std::nullopt) << "no zero byte within the reach";
}

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(, ProbedReads,
                         ::testing::Values(ReachCase{"AWholeSegmentOf64KB", 65536, 0, 65536},
                                           ReachCase{"TheLastFourBytesOf64KB", 65536, 0xFFFC, 4},
                                           ReachCase{"TheLastByteOf64KB", 65536, 0xFFFF, 1},
                                           ReachCase{"ExactlyFourBytes", 10, 6, 4},
                                           ReachCase{"OnePastTheLimit", 10, 10, 0},
                                           ReachCase{"FarPastTheLimit", 10, 0xFFFF, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

// Bytes only, so there is no padding and sizeof is exactly 6.
struct Six {
  std::uint8_t bytes[6];
};

class Probing : public ::testing::Test {
 protected:
  DriverMachine dm{false};
  platform::Machine& m = dm.machine;
};

TEST_F(Probing, AFixedBlockNeedsAllItsBytesAndIsThenReadWithoutAnotherProbe) {
  platform::CallerMemory mem(m, {.size = 16});
  const FarPtr six = mem.PutAtEnd(std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6});
  const auto block = support::ProbeFixed<Six>(six);
  ASSERT_TRUE(block.has_value()) << "the reach is exactly the block's size";
  // The three reads end exactly at the block's last byte. Far<2> takes the offset from bytes 3, 4
  // and then the selector from 5, 6, each low byte first.
  EXPECT_EQ(block->Byte<5>(), 6);
  EXPECT_EQ(block->Word<4>(), 0x0605);
  EXPECT_EQ(block->Far<2>(), (FarPtr{0x0403, 0x0605}));
  EXPECT_EQ(block->Copy().bytes[0], 1);
  EXPECT_EQ(block->Take().Word<4>(support::kHighFirst), 0x0506) << "the copied bytes, read in either order";
  EXPECT_EQ(block->Reach().Length(), 6u);

  // The block ends where its segment does, so one byte further on only five are left.
  EXPECT_FALSE(support::ProbeFixed<Six>(FarPtr{static_cast<std::uint16_t>(six.offset + 1), six.selector}).has_value())
      << "one byte short";
  EXPECT_FALSE(support::Probe(six).As<Six>(1).has_value());
  EXPECT_FALSE(support::ProbeFixed<Six>(FarPtr{}).has_value()) << "null";
}

// Each block's reads go through ES, loaded at its probe; code that has used ES for
// another block since must not leave the first block reading the other's segment.
TEST_F(Probing, ABlockIsReadInItsOwnSegmentAfterESWasUsedForAnother) {
  platform::CallerMemory first(m, {.size = 16});
  platform::CallerMemory second(m, {.size = 16});
  const FarPtr a = first.PutText("first");
  const FarPtr b = second.PutText("other");
  ASSERT_EQ(a.offset, b.offset) << "the same offsets, so that only the selector tells them apart";
  const auto block = support::ProbeFixed<Six>(a);
  ASSERT_TRUE(block.has_value());
  const Reached other = support::Probe(b);
  // From here reads of the second segment alternate with reads of the block, so that Byte, Copy
  // and Find on the block each follow a use of the other segment.
  EXPECT_EQ(*other.Byte(0), 'o');
  EXPECT_EQ(block->Byte<0>(), 'f');
  EXPECT_EQ(support::FarByte(b), 'o');
  EXPECT_EQ(block->Copy().bytes[1], 'i');
  EXPECT_EQ(support::FarByte(b), 'o');
  // "other" has its 't' at 1, so a search in the wrong segment would give 1 instead of 4.
  EXPECT_EQ(block->Reach().Find('t'), std::optional<std::uint32_t>(4));
}

TEST_F(Probing, TheDriversOwnDataReachesNothing) { EXPECT_TRUE(support::Probe(support::OwnData(0x0100)).Empty()); }

// A step within a segment gives the pointer n bytes on, or nothing where the offset would
// pass 0xFFFF.
struct StepCase {
  std::uint16_t offset;
  std::uint32_t n;
  // Empty where the step must be refused.
  std::optional<std::uint16_t> to;
};

TEST(StepWithin, RefusesToWrapPastTheSegmentsLastOffset) {
  // The sum must be checked before it is cut to 16 bits: 0 + 0xFFFFFFFF would otherwise become
  // 0xFFFF and look valid.
  const StepCase cases[] = {
      {0x0000, 0xFFFF, 0xFFFF},       {0xFFFF, 0, 0xFFFF},    {0xFFFF, 1, std::nullopt},
      {0x0001, 0xFFFF, std::nullopt}, {0x1000, 0x10, 0x1010}, {0x0000, 0xFFFFFFFFu, std::nullopt},
  };
  for (const StepCase& c : cases) {
    const std::optional<FarPtr> p = support::StepWithin(FarPtr{c.offset, 0x0108}, c.n);
    // Stops the test on a mismatch, so that `c.to` holds a value whenever `p` does below.
    ASSERT_EQ(p.has_value(), c.to.has_value()) << c.offset << " + " << c.n;
    if (p) {
      EXPECT_EQ(*p, (FarPtr{*c.to, 0x0108})) << "the selector stays";
    }
  }
}

// The chunks a walk visits: where each begins on each side and how long it is.
struct Chunk {
  std::uint32_t length;
  FarPtr a, b;
  friend bool operator==(const Chunk&, const Chunk&) = default;
  // GoogleTest prints chunks through this when the lists differ; selectors and offsets come out in
  // decimal.
  friend std::ostream& operator<<(std::ostream& os, const Chunk& c) {
    return os << c.length << " at " << c.a.selector << ":" << c.a.offset << " / " << c.b.selector << ":" << c.b.offset;
  }
};

// The walk only computes where each chunk lies; four segments of one huge object, for
// pointers that are plausible.
class ChunkWalk : public Probing {
 protected:
  std::uint16_t first = m.AllocHuge(4, 65536, {});
  // Selectors of a huge object's successive segments are 8 apart, and the walk is expected to add
  // the same step. The fourth segment is third + 8.
  std::uint16_t second = static_cast<std::uint16_t>(first + 8);
  std::uint16_t third = static_cast<std::uint16_t>(first + 16);
};

TEST_F(ChunkWalk, EndsEachChunkAtTheNearerBoundaryAndStepsEachSideOnItsOwn) {
  struct WalkCase {
    const char* what;
    support::AtSegmentEnd end;
    std::uint32_t count;
    FarPtr a, b;
    std::vector<Chunk> chunks;
  };
  // A chunk is the least of what remains of the count and what each side has left in its segment.
  // In the third case a has 2 bytes left and b 5, giving 2; then b has 3 left, giving 3; the last
  // 3 complete the count of 8. With Wrap a side returns to offset 0 under the same selector.
  const WalkCase cases[] = {
      {"within one segment",
       support::AtSegmentEnd::NextHugeSegment,
       5,
       {0x10, first},
       {0x20, first},
       {{5, {0x10, first}, {0x20, first}}}},
      {"into the next huge segment",
       support::AtSegmentEnd::NextHugeSegment,
       10,
       {0xFFFA, first},
       {0, third},
       {{6, {0xFFFA, first}, {0, third}}, {4, {0, second}, {6, third}}}},
      {"each side at its own boundary",
       support::AtSegmentEnd::NextHugeSegment,
       8,
       {0xFFFE, first},
       {0xFFFB, third},
       {{2, {0xFFFE, first}, {0xFFFB, third}},
        {3, {0, second}, {0xFFFD, third}},
        {3, {3, second}, {0, static_cast<std::uint16_t>(third + 8)}}}},
      {"wrapping within its segment",
       support::AtSegmentEnd::Wrap,
       10,
       {0xFFFA, first},
       {0, second},
       {{6, {0xFFFA, first}, {0, second}}, {4, {0, first}, {6, second}}}},
      {"a count of 0", support::AtSegmentEnd::NextHugeSegment, 0, {0xFFFF, first}, {0, first}, {}},
  };
  for (const WalkCase& c : cases) {
    std::vector<Chunk> seen;
    // This visit returns nothing, so the walk runs to its end; one that returns bool can stop it.
    const auto visit = [&](std::uint32_t length, FarPtr a, FarPtr b) { seen.push_back({length, a, b}); };
    // The boundary rule is a template argument, so the run-time value has to pick between two
    // calls. The second relies on the default, NextHugeSegment.
    const bool whole = c.end == support::AtSegmentEnd::Wrap
                           ? support::ForEachChunk<support::AtSegmentEnd::Wrap>(c.count, visit, c.a, c.b)
                           : support::ForEachChunk(c.count, visit, c.a, c.b);
    EXPECT_TRUE(whole) << c.what;
    EXPECT_EQ(seen, c.chunks) << c.what;
  }
}

TEST_F(ChunkWalk, StopsWhereTheVisitSaysSo) {
  int visits = 0;
  // With one pointer the visit gets one. From 0xFFF0 the 20 bytes would split into 16 and 4, but
  // the first visit already returns false.
  const bool whole = support::ForEachChunk(
      20, [&](std::uint32_t, FarPtr) { return ++visits < 1; }, FarPtr{0xFFF0, first});
  EXPECT_FALSE(whole);
  EXPECT_EQ(visits, 1) << "the chunk past the boundary is not visited";
}

}  // namespace
