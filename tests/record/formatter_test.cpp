// The probe formatter's header entries and contents mask.
#include "record/formatter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/driver_machine.h"
#include "record/contents_mask.h"
#include "record/probe_block.h"
#include "record/record_buffer.h"

namespace {

using platform::FarPtr;
using testing_support::CurrentRecord;
using testing_support::DriverMachine;
using testing_support::Keys;
using testing_support::ProbePointers;
using testing_support::PutProbeBlock;
using testing_support::TextEntry;
using testing_support::TextOf;

class Formatter : public ::testing::Test {
 protected:
  DriverMachine dm;
  platform::CallerMemory mem{dm.machine};
  FarPtr text = mem.PutText("disk driver lost an interrupt");
  FarPtr productId = mem.PutText("PX");  // the short form with an empty text

  void SetUp() override {
    dm.machine.SetFixedTime({.year = 1993, .month = 3, .day = 5, .hour = 9, .minute = 7, .second = 2, .hundredths = 4});
    record::EmptyRecord();
  }
  std::vector<testing_support::Entry> Format(FarPtr block, std::uint32_t number = 0x12AB) {
    record::EmptyRecord();
    EXPECT_EQ(record::FormatProbe(block, number), 0u);
    return CurrentRecord();
  }
};

TEST_F(Formatter, AProbeWithoutSectionsGivesExactlyTheHeaderEntries) {
  const auto entries = Format(PutProbeBlock(mem, {.probeText = text, .productId = productId}));
  const std::vector<testing_support::Entry> expected = {
      TextEntry(QORDD_KEY_CONTENTS_MASK, "2"),
      TextEntry(QORDD_KEY_PRODUCT_ID, ""),
      TextEntry(QORDD_KEY_PROBE_TEXT, "disk driver lost an interrupt"),
      TextEntry(QORDD_KEY_PROBE_NUMBER, "12ab"),
      TextEntry(QORDD_KEY_DATE, "19930305"),
      TextEntry(QORDD_KEY_TIME, "09070204"),
      TextEntry(QORDD_KEY_PROBE_TEXT_AGAIN, "disk driver lost an interrupt")};
  EXPECT_EQ(entries, expected);
}

TEST_F(Formatter, ProbeNumberZeroIsTheDigitZero) {
  const auto entries = Format(PutProbeBlock(mem, {.probeText = text, .productId = productId}), 0);
  EXPECT_EQ(testing_support::TextOf(entries, QORDD_KEY_PROBE_NUMBER), "0");
}

TEST_F(Formatter, TheClockIsReadLiveAtEachProbe) {
  const FarPtr block = PutProbeBlock(mem, {.probeText = text, .productId = productId});
  Format(block);
  dm.machine.SetFixedTime(
      {.year = 2001, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59, .hundredths = 99});
  const auto entries = Format(block);
  EXPECT_EQ(testing_support::TextOf(entries, QORDD_KEY_DATE), "20011231");
  EXPECT_EQ(testing_support::TextOf(entries, QORDD_KEY_TIME), "23595999");
}

TEST_F(Formatter, AProbeTextThatCannotBeReadWholeBecomesTheEmptyText) {
  platform::CallerMemory tail(dm.machine, {.size = 8});
  const FarPtr unterminated = tail.PutAtEnd(std::array<std::uint8_t, 4>{'a', 'b', 'c', 'd'});
  const FarPtr unreadable{0, dm.machine.AllocSegment({.size = 8, .type = platform::SegmentType::CodeExecuteOnly})};
  const FarPtr cases[] = {mem.PutText(""), FarPtr{}, unterminated, unreadable, FarPtr{0x100, 0x7FF8}};
  for (const FarPtr t : cases) {
    const auto entries = Format(PutProbeBlock(mem, {.probeText = t, .productId = productId}));
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[2], TextEntry(QORDD_KEY_PROBE_TEXT, "")) << t.selector << ":" << t.offset;
    EXPECT_EQ(entries[6], TextEntry(QORDD_KEY_PROBE_TEXT_AGAIN, ""));
  }
}

TEST_F(Formatter, AProbeBlockShorterThan24ReadableBytesCountsAsAllNull) {
  platform::CallerMemory shortBlock(dm.machine, {.size = 23});
  // Pointers that would name real blocks, were the block long enough to hold them.
  const std::array<std::uint8_t, 23> b = {static_cast<std::uint8_t>(text.offset), 0,
                                          static_cast<std::uint8_t>(mem.Selector()),
                                          static_cast<std::uint8_t>(mem.Selector() >> 8)};
  const auto entries = Format(shortBlock.Put(b));
  EXPECT_EQ(Keys(entries), (std::vector<std::uint32_t>{QORDD_KEY_CONTENTS_MASK, QORDD_KEY_ERROR_ENTRY,
                                                       QORDD_KEY_PROBE_TEXT, QORDD_KEY_PROBE_NUMBER, QORDD_KEY_DATE,
                                                       QORDD_KEY_TIME, QORDD_KEY_PROBE_TEXT_AGAIN}));
  EXPECT_EQ(entries[0], TextEntry(QORDD_KEY_CONTENTS_MASK, "2"));
  EXPECT_EQ(entries[1], TextEntry(QORDD_KEY_ERROR_ENTRY, "1030000")) << "no product identification block";
  EXPECT_EQ(entries[2], TextEntry(QORDD_KEY_PROBE_TEXT, ""));
}

TEST_F(Formatter, ContentsMaskFollowsThePointersAndTheDataAndAlertBlocks) {
  const FarPtr ds = mem.PutText("DS");
  const FarPtr notDs = mem.PutText("DX");
  const FarPtr alert = mem.PutText("GA full alert block, not empty");
  const FarPtr emptyAlert = mem.Put(testing_support::EmptyAlertBlock().bytes);
  platform::CallerMemory shortSeg(dm.machine, {.size = 24});
  const FarPtr shortEmptyAlert = shortSeg.Put(std::array<std::uint8_t, 24>{'G', 'A'});
  const FarPtr any = mem.PutText("MG");
  platform::CallerMemory oneByteSeg(dm.machine, {.size = 16});
  const FarPtr oneByteD = oneByteSeg.PutAtEnd(std::array<std::uint8_t, 1>{'D'});
  struct Case {
    const char* name;
    ProbePointers probe;
    std::uint32_t mask;
  };
  constexpr std::uint32_t kAllButEmpty = QORDD_MASK_ALWAYS | QORDD_MASK_MESSAGE | QORDD_MASK_ERROR | QORDD_MASK_ALERT |
                                         QORDD_MASK_DATA;
  const Case cases[] = {
      {"no sections", {}, QORDD_MASK_ALWAYS},
      {"message", {.message = any}, QORDD_MASK_ALWAYS | QORDD_MASK_MESSAGE},
      {"error", {.error = any}, QORDD_MASK_ALWAYS | QORDD_MASK_ERROR},
      {"alert", {.alert = alert}, QORDD_MASK_ALWAYS | QORDD_MASK_ALERT},
      {"data DS", {.data = ds}, QORDD_MASK_ALWAYS | QORDD_MASK_DATA},
      {"data not DS", {.data = notDs}, QORDD_MASK_ALWAYS},
      {"all, non-empty alert", {.alert = alert, .message = any, .data = ds, .error = any}, kAllButEmpty},
      {"all, empty alert",
       {.alert = emptyAlert, .message = any, .data = ds, .error = any},
       kAllButEmpty | QORDD_MASK_EMPTY_ALERT},
      {"empty alert cut short", {.alert = shortEmptyAlert}, QORDD_MASK_ALWAYS | QORDD_MASK_ALERT},
      {"data block of one byte, the last of its segment", {.data = oneByteD}, QORDD_MASK_ALWAYS},
  };
  for (const Case& c : cases) {
    const FarPtr block = PutProbeBlock(mem, c.probe);
    EXPECT_EQ(record::ContentsMask(record::ReadProbeBlock(block)), c.mask) << c.name;
  }
}

}  // namespace

namespace {

// The timer ticks from the last hundredth of 1993 into 1994 at each interrupt window
// of one FormatProbe in turn. The date and time are read from the live segment field by
// field, time first, with no second reading, so a record stamped at the tick can join
// fields of both instants: the driver keeps such a stamp as it comes, pinned in window order.
TEST_F(Formatter, AStampTakenAtTheTickOfMidnightJoinsTheFieldsReadOnEitherSide) {
  const platform::DateTime before{
      .year = 1993, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59, .hundredths = 99};
  const platform::DateTime after{.year = 1994, .month = 1, .day = 1};
  const FarPtr block = PutProbeBlock(mem, {.probeText = text, .productId = productId});
  std::vector<std::string> seen;
  for (unsigned window = 1;; ++window) {
    dm.machine.SetFixedTime(before);
    platform::Machine::KernelSection inKernel;
    platform::ArmInterrupt(window, [&] { dm.machine.SetFixedTime(after); });
    const auto entries = Format(block);
    const bool ticked = !platform::InterruptArmed();
    platform::DisarmInterrupt();
    const std::string stamp = TextOf(entries, QORDD_KEY_DATE) + " " + TextOf(entries, QORDD_KEY_TIME);
    if (seen.empty() || seen.back() != stamp) seen.push_back(stamp);
    if (!ticked) break;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "19940101 00000000",  // the tick came before the first field was read
                      "19940101 23000000",  // after the hour
                      "19940101 23590000",  // after the minute
                      "19940101 23595900",  // after the second
                      "19940101 23595999",  // after the hundredths: the old time, the new date
                      "19930101 23595999",  // after the year
                      "19931201 23595999",  // after the month
                      "19931231 23595999",  // after the day, and every later window: the old instant
                  }));
}

}  // namespace
