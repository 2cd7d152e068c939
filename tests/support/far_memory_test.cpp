// Probes and counted operations on far memory, at the boundaries that matter.
#include "support/far_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "common/deadline.h"
#include "common/driver_machine.h"
#include "platform/segment_registers.h"
#include "support/ebcdic.h"

namespace {

using platform::FarPtr;
using platform::SegmentType;
using testing_support::DriverMachine;

// Gives each test a machine of its own, with helpers that go to a segment's bytes through the
// machine. The results of the far functions are thus checked by a path that does not use those
// functions.
class FarMemory : public ::testing::Test {
 protected:
  DriverMachine dm{false};  // the loader has patched the huge-segment increment
  // Refers into dm, so dm has to be declared before it.
  platform::Machine& m = dm.machine;

  std::uint8_t At(FarPtr p) { return std::to_integer<std::uint8_t>(m.Bytes(p.selector)[p.offset]); }
  void Set(FarPtr p, std::uint8_t v) { m.Bytes(p.selector)[p.offset] = std::byte{v}; }
  void Fill(std::uint16_t sel, std::uint8_t v) {
    for (auto& b : m.Bytes(sel)) b = std::byte{v};
  }
};

// The reach is the number of bytes from the offset to the segment's end. A full segment gives
// 65536, which would be 0 in 16 bits, so the result has to be wider than the offset. For the
// 100-byte segment the limit is 99: offset 99 leaves one byte and offset 100 none.
TEST_F(FarMemory, ReachableLengthCountsToTheLimitInFull32Bits) {
  const std::uint16_t big = m.AllocSegment({.size = 65536});
  const std::uint16_t small = m.AllocSegment({.size = 100});
  EXPECT_EQ(support::ReachableLength({0, big}), 65536u);
  EXPECT_EQ(support::ReachableLength({0xFFFF, big}), 1u);
  EXPECT_EQ(support::ReachableLength({99, small}), 1u) << "offset equal to the limit";
  EXPECT_EQ(support::ReachableLength({100, small}), 0u) << "one past the limit";
  EXPECT_EQ(support::ReachableLength({0, 0}), 0u) << "null selector";
  // The segment does hold eight bytes, but its type forbids reading them, so the reach is 0.
  EXPECT_EQ(support::ReachableLength({0, m.AllocSegment({.size = 8, .type = SegmentType::CodeExecuteOnly})}), 0u);
}

// A copy between two far areas borrows DS for its source and gives it back: the
// driver's code runs with DS holding its own data segment.
TEST_F(FarMemory, ACopyBetweenFarAreasGivesDSBack) {
  using platform::SegmentRegister;
  const std::uint16_t own = m.AllocSegment({.size = 16});
  const std::uint16_t from = m.AllocSegment({.size = 16});
  const std::uint16_t to = m.AllocSegment({.size = 16});
  platform::LoadSegment(SegmentRegister::Ds, own);
  support::FarCopy({0, to}, {0, from}, 4);
  support::FarCompare({0, to}, {0, from}, 4);
  support::SwapCopy({0, from}, {0, to}, 4);
  support::ToEbcdic({0, to}, {0, from}, 4);
  EXPECT_EQ(platform::SegmentSelector(SegmentRegister::Ds), own);
}

// Counts as ReachableLength does, with the added demand that the segment can be written: offset 2
// of 6 bytes leaves 4, while read-only data and code leave 0 from offset 0 on.
TEST_F(FarMemory, WritableLengthRefusesWhatCannotBeWritten) {
  EXPECT_EQ(support::WritableLength({2, m.AllocSegment({.size = 6})}), 4u);
  EXPECT_EQ(support::WritableLength({0, m.AllocSegment({.size = 6, .type = SegmentType::DataReadOnly})}), 0u);
  EXPECT_EQ(support::WritableLength({0, m.AllocSegment({.size = 6, .type = SegmentType::CodeExecuteRead})}), 0u);
}

TEST_F(FarMemory, TerminatedInReachLooksAtEveryReachableByteAndNoFurther) {
  const std::uint16_t big = m.AllocSegment({.size = 65536});
  // Leaves no zero byte in the segment, so the first probe has to fail and the later Set supplies
  // the only terminator.
  Fill(big, 'x');
  EXPECT_EQ(support::TerminatedInReach({0, big}), 0);
  Set({0xFFFF, big}, 0);
  EXPECT_EQ(support::TerminatedInReach({0, big}), 1) << "the only zero byte is the 65536th";
  EXPECT_EQ(support::TerminatedInReach({0, 0}), 0);
  // The segment's last offset is 4, so offset 5 is already outside.
  EXPECT_EQ(support::TerminatedInReach({5, m.AllocSegment({.size = 5})}), 0) << "nothing reachable";
}

TEST_F(FarMemory, StringLengthStopsAtTheNulOrAtTheReach) {
  platform::CallerMemory mem(m, {.size = 16});
  const FarPtr s = mem.PutText("hello");
  EXPECT_EQ(support::StringLength(s), 5);
  // These three bytes are the last of their segment and none of them is zero, so the length is
  // bounded by the reach alone.
  const FarPtr unterminated = mem.PutAtEnd(std::array<std::uint8_t, 3>{'a', 'b', 'c'});
  EXPECT_EQ(support::StringLength(unterminated), 3) << "never read beyond the segment";
}

// A huge object of two segments, the first filled with 0xA0 + (offset % 16), the
// second with 0xB0 + (offset % 16).
class HugeObject : public FarMemory {
 protected:
  // Two full segments, so linear distance 0x10000 from the start is the first byte of the second
  // one.
  std::uint16_t first = m.AllocHuge(2, 65536, {});
  // The next segment of a huge object is 8 selectors on, because the low three bits of a
  // protected-mode selector are not part of the descriptor index.
  std::uint16_t second = static_cast<std::uint16_t>(first + 8);
  void SetUp() override {
    // The high digit of a byte tells its segment and the low digit its offset modulo 16, so a read
    // from the wrong segment shows at once: offset 0xFFFE holds 0xAE in the first segment and 0xBE
    // in the second.
    auto a = m.Bytes(first), b = m.Bytes(second);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::byte{static_cast<std::uint8_t>(0xA0 + i % 16)};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::byte{static_cast<std::uint8_t>(0xB0 + i % 16)};
  }
};

TEST_F(HugeObject, FarSearchFindsPastTheBoundaryWithTheAdvancedSelector) {
  // The bytes from 0xFFFE on are 0xAE, 0xAF, then 0xB0, 0xB1, 0xB2 in the second segment. The
  // match is the fifth of ten, and the answer has to carry the second selector with offset 2.
  EXPECT_EQ(support::FarSearch({0xFFFE, first}, 0xB2, 10), (FarPtr{2, second}));
  EXPECT_EQ(support::FarSearch({0xFFFE, first}, 0xAE, 10), (FarPtr{0xFFFE, first}));
  EXPECT_TRUE(support::FarSearch({0xFFFE, first}, 0x42, 10).IsNull());
  // Offset 0 does hold 0xA0, so the count alone makes this search fail.
  EXPECT_TRUE(support::FarSearch({0, first}, 0xA0, 0).IsNull()) << "a count of 0 finds nothing";
}

TEST_F(HugeObject, FarCompareAcrossTheBoundaryAndUnsigned) {
  platform::CallerMemory mem(m, {.size = 64});
  // Repeats the two bytes before the boundary and the two after it, so the result is 0 only if the
  // comparison carries on into the second segment.
  const FarPtr same = mem.Put(std::array<std::uint8_t, 4>{0xAE, 0xAF, 0xB0, 0xB1});
  EXPECT_EQ(support::FarCompare({0xFFFE, first}, same, 4), 0);
  const FarPtr hi = mem.Put(std::array<std::uint8_t, 1>{0x80});
  const FarPtr lo = mem.Put(std::array<std::uint8_t, 1>{0x7F});
  // As signed bytes 0x80 would be -128 and compare below 0x7F, turning the sign of the result.
  EXPECT_EQ(support::FarCompare(hi, lo, 1), 1) << "bytes compare unsigned";
  const FarPtr ab = mem.Put(std::array<std::uint8_t, 2>{0x41, 0x42});
  const FarPtr ac = mem.Put(std::array<std::uint8_t, 2>{0x41, 0x43});
  EXPECT_EQ(support::FarCompare(ab, ac, 2), -1);
  // The second bytes differ, yet a count of 0 compares nothing and so answers equal.
  EXPECT_EQ(support::FarCompare(ab, ac, 0), 0);
}

// Counted operations on the huge object, from near the end of its first segment on into
// its second (and one of an odd count, whose last byte is copied alone). One that reads
// from the object hands out `bytes`; one that writes into it is given 1, 2, 3... and
// leaves `bytes` there; the bytes on either side of the count are untouched.
enum class Direction { ReadsFromIt, WritesIntoIt };
using IoBytes = std::vector<std::uint8_t>;

struct HugeOperation {
  const char* what;
  Direction direction;
  // Reads `count` bytes at `at` into `io`, or writes `io`'s first `count` bytes at `at`.
  void (*run)(platform::Machine& m, FarPtr at, std::uint16_t count, IoBytes& io);
  std::uint16_t start;  // the offset in the first segment
  std::uint16_t count;
  IoBytes bytes;
};
void PrintTo(const HugeOperation& c, std::ostream* os) { *os << c.what; }

// HugeObject already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class HugeOperations : public HugeObject, public ::testing::WithParamInterface<HugeOperation> {
 protected:
  // The object's byte at a distance from the start, in whichever segment it falls.
  std::uint8_t ObjectAt(std::uint32_t linear) {
    // The cast keeps the low 16 bits, which are the offset in either segment: 0x10003 becomes
    // offset 3 of the second.
    return At({static_cast<std::uint16_t>(linear), linear < 0x10000 ? first : second});
  }
  // What SetUp put at that distance, computed anew. It works on linear distances because 0x10000
  // is a multiple of 16: 0x10003 gives 0xB3, as does offset 3 of the second segment.
  static std::uint8_t Pattern(std::uint32_t linear) {
    return static_cast<std::uint8_t>((linear < 0x10000 ? 0xA0 : 0xB0) + linear % 16);
  }
};

// Runs one operation and then checks both the bytes it moved and their neighbours. Reads are
// judged by what arrived in io, writes by what the object holds afterwards.
TEST_P(HugeOperations, MoveTheirCountOfBytesAcrossTheSegmentBoundary) {
  const HugeOperation& c = GetParam();
  // The count and the expected bytes are given separately in each case; a mismatch would make the
  // later comparisons meaningless, so it ends the test.
  ASSERT_EQ(c.bytes.size(), c.count);
  // One byte more than the count. For a read it starts as 0 and has to stay so; for a write it
  // holds count + 1, which must not turn up in the object.
  IoBytes io(c.count + 1u);
  if (c.direction == Direction::WritesIntoIt) std::iota(io.begin(), io.end(), std::uint8_t{1});
  c.run(m, FarPtr{c.start, first}, c.count, io);
  if (c.direction == Direction::ReadsFromIt) {
    EXPECT_EQ(IoBytes(io.begin(), io.begin() + c.count), c.bytes) << c.what;
    EXPECT_EQ(io.back(), 0) << c.what << ": nothing beyond the count";
    return;
  }
  // Kept in 32 bits because the range passes the first segment's end: 0xFFFD + 7 is 0x10004, where
  // 16 bits would give 4 and the loop would not run.
  const std::uint32_t end = std::uint32_t{c.start} + c.count;
  IoBytes written;
  for (std::uint32_t i = c.start; i < end; ++i) written.push_back(ObjectAt(i));
  EXPECT_EQ(written, c.bytes) << c.what;
  // Needs a start of at least 1; with 0 the subtraction would wrap.
  EXPECT_EQ(ObjectAt(c.start - 1u), Pattern(c.start - 1u)) << c.what << ": nothing before the start";
  EXPECT_EQ(ObjectAt(end), Pattern(end)) << c.what << ": nothing beyond the count";
}

// The far copies' other side is a segment of its own, of the count and one byte more.
void FarCopyFromIt(platform::Machine& m, FarPtr at, std::uint16_t count, IoBytes& io) {
  const std::uint16_t dst = m.AllocSegment({.size = count + 1u});
  support::FarCopy({0, dst}, at, count);
  // Copies the byte past the count back too, so that an overrun into the destination's extra byte
  // reaches the caller's check on io.back().
  for (std::size_t i = 0; i < io.size(); ++i) io[i] = std::to_integer<std::uint8_t>(m.Bytes(dst)[i]);
}
void FarCopyIntoIt(platform::Machine& m, FarPtr at, std::uint16_t count, IoBytes& io) {
  const std::uint16_t src = m.AllocSegment({.size = count + 1u});
  for (std::size_t i = 0; i < count; ++i) m.Bytes(src)[i] = std::byte{io[i]};
  // Checked here because the run signature returns nothing to the test.
  EXPECT_EQ(support::FarCopy(at, {0, src}, count), at) << "answers its destination";
}
void FarFillOfIt(platform::Machine&, FarPtr at, std::uint16_t count, IoBytes& io) {
  // A fill has one value, so it takes the first of the 1, 2, 3... sequence; that is why its case
  // expects 1 throughout.
  support::FarFill(at, io[0], count);
}
// The near copies have ordinary memory on their other side, so io's own storage is handed over
// without a segment between.
void NearCopyFromIt(platform::Machine&, FarPtr at, std::uint16_t count, IoBytes& io) {
  support::CopyFromFar(io.data(), at, count);
}
void NearCopyIntoIt(platform::Machine&, FarPtr at, std::uint16_t count, IoBytes& io) {
  support::CopyToFar(at, io.data(), count);
}

// The starts lie so close to 0x10000 that the counts cross it: 0xFFFA with 10 takes six bytes from
// the first segment and four from the second. The odd-count case alone starts at 1 and stays in
// the first segment.
INSTANTIATE_TEST_SUITE_P(
    , HugeOperations,
    ::testing::Values(
        HugeOperation{"FarCopyFromIt",
                      Direction::ReadsFromIt,
                      FarCopyFromIt,
                      0xFFFA,
                      10,
                      {0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3}},
        HugeOperation{"FarCopyOfAnOddCountFromIt", Direction::ReadsFromIt, FarCopyFromIt, 1, 3, {0xA1, 0xA2, 0xA3}},
        HugeOperation{"FarCopyIntoIt", Direction::WritesIntoIt, FarCopyIntoIt, 0xFFFD, 7, {1, 2, 3, 4, 5, 6, 7}},
        HugeOperation{"FarFillOfIt", Direction::WritesIntoIt, FarFillOfIt, 0xFFFF, 3, {1, 1, 1}},
        HugeOperation{"NearCopyFromIt", Direction::ReadsFromIt, NearCopyFromIt, 0xFFFE, 4, {0xAE, 0xAF, 0xB0, 0xB1}},
        HugeOperation{"NearCopyIntoIt", Direction::WritesIntoIt, NearCopyIntoIt, 0xFFFF, 3, {1, 2, 3}}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

TEST_F(FarMemory, SwapCopyExchangesWordBytesAndLeavesAnOddByte) {
  platform::CallerMemory mem(m, {.size = 64});
  const FarPtr src = mem.Put(std::array<std::uint8_t, 5>{1, 2, 3, 4, 5});
  // Counts that hold no whole pair: 1 is a lone byte, 0 is nothing, and -4 must be taken as
  // signed, since as unsigned it would be 65532. Every round gets a fresh destination, so one
  // round cannot hide a write of another.
  for (std::int16_t count : {std::int16_t{1}, std::int16_t{0}, std::int16_t{-4}}) {
    const FarPtr dst = mem.Put(std::array<std::uint8_t, 5>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    support::SwapCopy(src, dst, count);
    EXPECT_EQ(At(dst), 0xEE) << count;
  }
  const FarPtr dst = mem.Put(std::array<std::uint8_t, 5>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  // Five bytes are two pairs and one left over: 1, 2, 3, 4 arrive as 2, 1, 4, 3, and the
  // destination's fifth byte keeps its filler.
  support::SwapCopy(src, dst, 5);
  const std::uint8_t expected[5] = {2, 1, 4, 3, 0xEE};
  for (std::uint16_t i = 0; i < 5; ++i)
    EXPECT_EQ(At({static_cast<std::uint16_t>(dst.offset + i), dst.selector}), expected[i]);
}

// A value is one access of all its bytes: one that begins within a 64 KB segment but
// ends beyond it faults, where two byte accesses with 16-bit offsets would have wrapped
// round to offset 0 and quietly read or written the segment's first byte.
struct EdgeValue {
  const char* what;
  std::uint16_t offset;
  void (*touch)(FarPtr);
  // A regular expression matched against what the dying process writes to stderr.
  const char* fault;
};
void PrintTo(const EdgeValue& c, std::ostream* os) { *os << c.what; }

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters.
class ValueAtTheSegmentEndDeathTest : public ::testing::TestWithParam<EdgeValue> {};

TEST_P(ValueAtTheSegmentEndDeathTest, IsAProtectionFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const EdgeValue& c = GetParam();
  QORDD_EXPECT_DEATH(
      {
        DriverMachine dm{false};
        const std::uint16_t sel = dm.machine.AllocSegment({.size = 65536});
        c.touch(FarPtr{c.offset, sel});
      },
      c.fault);
}

// Every offset is itself inside the segment, but the value's last byte is not: four bytes at
// 0xFFFD would end at 0x10000. The patterns leave the selector open, as its number depends on the
// allocation.
INSTANTIATE_TEST_SUITE_P(
    , ValueAtTheSegmentEndDeathTest,
    ::testing::Values(
        EdgeValue{"WordRead", 0xFFFF, [](FarPtr p) { support::FarWord(p); }, "read of 2 bytes at [0-9A-F]+:FFFF"},
        EdgeValue{"WordWrite", 0xFFFF, [](FarPtr p) { support::StoreFarWord(p, 0x1234); },
                  "write of 2 bytes at [0-9A-F]+:FFFF"},
        EdgeValue{"LongRead", 0xFFFD, [](FarPtr p) { support::FarLong(p); }, "read of 4 bytes at [0-9A-F]+:FFFD"},
        EdgeValue{"LongWrite", 0xFFFE, [](FarPtr p) { support::StoreFarLong(p, 0x12345678); },
                  "write of 4 bytes at [0-9A-F]+:FFFE"}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

// The counterpart of the faults above: 0xFFFE for a word and 0xFFFC for a long are the last
// offsets that fit. Values are stored low byte first, so 0xB2A1 puts 0xA1 at 0xFFFE and 0xB2 at
// 0xFFFF. The long then overwrites that word.
TEST_F(FarMemory, ValuesEndingAtTheSegmentsLastByteAreWhole) {
  const std::uint16_t sel = m.AllocSegment({.size = 65536});
  support::StoreFarWord({0xFFFE, sel}, 0xB2A1);
  EXPECT_EQ(At({0xFFFE, sel}), 0xA1);
  EXPECT_EQ(At({0xFFFF, sel}), 0xB2);
  EXPECT_EQ(support::FarWord({0xFFFE, sel}), 0xB2A1);
  support::StoreFarLong({0xFFFC, sel}, 0xD4C3B2A1);
  EXPECT_EQ(At({0xFFFC, sel}), 0xA1);
  EXPECT_EQ(At({0xFFFF, sel}), 0xD4);
  EXPECT_EQ(support::FarLong({0xFFFC, sel}), 0xD4C3B2A1u);
  EXPECT_EQ(At({0, sel}), 0) << "nothing wrapped to the segment's start";
}

TEST_F(FarMemory, ToEbcdicMapsThroughTheInverseTable) {
  platform::CallerMemory mem(m, {.size = 64});
  const std::array<std::uint8_t, 6> host = {0x20, 0x41, 0x30, 0x0A, 0x00, 0xFF};
  const FarPtr src = mem.Put(host);
  // Two bytes more than are translated, so the byte after the sixth can be examined.
  const FarPtr dst = mem.Reserve(8);
  support::ToEbcdic(dst, src, 6);
  const std::uint8_t expected[6] = {0x40, 0xC1, 0xF0, 0x25, 0x00, 0xFF};
  for (std::uint16_t i = 0; i < 6; ++i)
    EXPECT_EQ(At({static_cast<std::uint16_t>(dst.offset + i), dst.selector}), expected[i]);
  EXPECT_EQ(At({static_cast<std::uint16_t>(dst.offset + 6), dst.selector}), 0) << "no terminator written";
}

TEST(EbcdicTable, EveryByteRoundTripsAndPrintableAsciiIsCodePage1047) {
  // The round trip also proves that no two inputs share an EBCDIC byte, since the table could give
  // back only one of them. The counter is an int because a std::uint8_t would never reach 256.
  for (int h = 0; h < 256; ++h) EXPECT_EQ(support::EbcdicTable[support::EbcdicOf(static_cast<std::uint8_t>(h))], h);
  // A few printable characters of code page 1047 that differ from other EBCDIC pages.
  EXPECT_EQ(support::EbcdicOf('['), 0xAD);
  EXPECT_EQ(support::EbcdicOf(']'), 0xBD);
  EXPECT_EQ(support::EbcdicOf('^'), 0x5F);
  EXPECT_EQ(support::EbcdicOf('a'), 0x81);
  EXPECT_EQ(support::EbcdicOf('z'), 0xA9);
}

}  // namespace

namespace {

// A long copy moves a word at a time, as the processor's string move does, and can be
// interrupted before each word: an interrupt at window k, which rewrites the source,
// leaves a copy whose first k - 1 words are the source as it was and whose rest is the
// source as rewritten.
class LongCopyWindows : public FarMemory, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LongCopyWindows, AnInterruptAtAnyWordSeesTheCopyHalfDone) {
  constexpr std::uint16_t kBytes = 1000;
  platform::CallerMemory mem(m, {.size = kBytes});
  const FarPtr source = mem.Reserve(kBytes);
  std::vector<std::uint8_t> copy(kBytes, 0);
  const unsigned window = GetParam();
  platform::Machine::KernelSection inKernel;
  platform::ArmInterrupt(window, [&] { Fill(source.selector, 0xFF); });
  support::CopyFromFar(copy.data(), source, kBytes);
  EXPECT_FALSE(platform::InterruptArmed()) << "taken inside the copy";
  platform::DisarmInterrupt();
  const std::size_t old = 2 * (window - 1);
  for (std::size_t i = 0; i < kBytes; ++i) ASSERT_EQ(copy[i], i < old ? 0 : 0xFF) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(, LongCopyWindows, ::testing::Values(1u, 2u, 250u, 500u));

TEST_F(FarMemory, ALongCopyHasAWindowPerWordAndNoMore) {
  platform::CallerMemory mem(m, {.size = 1000});
  std::vector<std::uint8_t> copy(1000);
  platform::Machine::KernelSection inKernel;
  platform::ArmInterrupt(501, [] {});
  support::CopyFromFar(copy.data(), mem.Reserve(1000), 1000);
  EXPECT_TRUE(platform::InterruptArmed());
  platform::DisarmInterrupt();
}

// A 32-bit value is two word moves with a window between them: an interrupt there that
// rewrites the value gives its old low word and its new high word.
TEST_F(FarMemory, A32BitValueIsReadAsTwoWordsThatAnInterruptCanComeBetween) {
  platform::CallerMemory mem(m, {.size = 8});
  const FarPtr value = mem.Put(std::array<std::uint8_t, 4>{0x11, 0x11, 0x22, 0x22});
  platform::Machine::KernelSection inKernel;
  platform::ArmInterrupt(2, [&] { Fill(value.selector, 0xEE); });
  EXPECT_EQ(support::FarLong(value), 0xEEEE1111u);
  EXPECT_FALSE(platform::InterruptArmed());
}

// A handler that frees the source between two words of a copy makes the next word a
// protection fault: each word is an access checked after its window, never a write
// through host memory that the segment no longer owns.
TEST(LongCopyDeathTest, ASourceFreedBetweenTwoWordsFaultsAtTheNextWord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        DriverMachine dm{false};
        const std::uint16_t sel = dm.machine.AllocSegment({.size = 100});
        std::uint8_t copy[100];
        platform::Machine::KernelSection inKernel;
        platform::ArmInterrupt(3, [&] { dm.machine.FreeSegment(sel); });
        support::CopyFromFar(copy, FarPtr{0, sel}, 100);
      },
      "general protection fault: read of 2 bytes at [0-9A-F]+:0004 through ES, whose descriptor has changed");
}

}  // namespace
