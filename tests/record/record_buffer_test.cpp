// The keyed record: the capacity rule and the number and digit encodings.
#include "record/record_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/driver_machine.h"
#include "record/caller_data.h"

namespace {

using testing_support::CurrentRecord;
using testing_support::DriverMachine;
using testing_support::TextEntry;

class RecordBufferTest : public ::testing::Test {
 protected:
  DriverMachine dm;
  void SetUp() override { record::EmptyRecord(); }

  // Fills the record with one raw entry so that `left` bytes of capacity remain.
  void FillLeaving(std::uint32_t left) {
    static const std::vector<std::uint8_t> zeros(record::kRecordCapacity);
    record::AppendNear(0x0700, zeros.data(), record::kRecordCapacity - left - record::kEntryHeaderSize);
    ASSERT_EQ(record::Record().length, record::kRecordCapacity - left);
  }
};

// Each way of appending, with exactly its entry's room left and with one byte less:
// the entry that ends at the capacity goes in, the one that would pass it is dropped.
TEST_F(RecordBufferTest, AnEntryEndingExactlyAtTheCapacityFitsAndOneByteMoreIsDropped) {
  platform::CallerMemory mem{dm.machine};
  const platform::FarPtr text = mem.PutText("eleven long");
  struct Case {
    const char* name;
    std::uint32_t size;  // the whole entry
    void (*append)(platform::FarPtr text);
  };
  const Case cases[] = {
      {"bytes of the driver's own", 8 + 12, [](platform::FarPtr) { record::AppendNear(0x0701, "twelve bytes", 12); }},
      {"an empty entry", 8, [](platform::FarPtr) { record::AppendEntry(0x0401, platform::FarPtr{}, 0); }},
      {"a caller's text", 8 + 12, [](platform::FarPtr t) { record::AppendText(0x0008, t); }},
      {"a number text", 8 + 9, [](platform::FarPtr) { record::AppendNumber(0x0009, 0xFFFFFFFF, 16); }},
  };
  for (const Case& c : cases) {
    for (const bool roomForIt : {true, false}) {
      record::EmptyRecord();
      FillLeaving(roomForIt ? c.size : c.size - 1);
      const std::uint16_t before = record::Record().length;
      c.append(text);
      EXPECT_EQ(record::Record().length, roomForIt ? record::kRecordCapacity : before)
          << c.name << (roomForIt ? ", with its room left" : ", one byte short");
      EXPECT_EQ(CurrentRecord().size(), roomForIt ? 2u : 1u) << c.name;
    }
  }
}

TEST_F(RecordBufferTest, AnEntryThatDoesNotFitIsDroppedWholeAndASmallerOneStillGoesIn) {
  FillLeaving(10);
  record::AppendNear(0x0701, "abc", 3);  // 11 bytes
  EXPECT_EQ(record::Record().length, record::kRecordCapacity - 10);
  record::AppendNear(0x0702, "ab", 2);  // 10 bytes
  EXPECT_EQ(record::Record().length, record::kRecordCapacity);
  const auto entries = CurrentRecord();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].key, 0x0702u);
}

TEST_F(RecordBufferTest, AHugeLengthCannotWrapIntoSomethingThatFits) {
  record::AppendEntry(0x0703, platform::FarPtr{}, 0xFFFFFFF8u);
  record::AppendEntry(0x0703, platform::FarPtr{}, 65536);
  EXPECT_EQ(record::Record().length, 0);
}

TEST_F(RecordBufferTest, AnEmptyEntryWithNullDataIsJustItsHeader) {
  record::AppendEntry(0x0500, platform::FarPtr{}, 0);
  ASSERT_EQ(record::Record().length, 8);
  const std::uint8_t header[8] = {8, 0, 0, 0, 0x00, 0x05, 0, 0};
  EXPECT_EQ(std::memcmp(record::Record().data, header, 8), 0);
}

TEST_F(RecordBufferTest, AppendEntryCopiesAcrossTheBoundaryOfAHugeObject) {
  platform::Machine& m = dm.machine;
  const std::uint16_t first = m.AllocHuge(2, 16, {});
  m.Bytes(first)[0xFFFF] = std::byte{'x'};
  m.Bytes(static_cast<std::uint16_t>(first + 8))[0] = std::byte{'y'};
  record::AppendEntry(0x0709, platform::FarPtr{0xFFFF, first}, 2);
  const auto entries = CurrentRecord();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].data, (std::vector<std::uint8_t>{'x', 'y'}));
}

TEST_F(RecordBufferTest, NumberTextIsLowerCaseWithoutLeadingZerosAndCountsItsNul) {
  struct Case {
    std::uint32_t value;
    std::uint16_t radix;
    const char* text;
  };
  const Case cases[] = {{0, 16, "0"},         {0xFFFFFFFF, 16, "ffffffff"}, {0xFFFFFFFF, 10, "4294967295"},
                        {0x12AB, 16, "12ab"}, {0x0505012D, 16, "505012d"},  {301, 10, "301"}};
  for (const Case& c : cases) {
    record::EmptyRecord();
    record::AppendNumber(0x0009, c.value, c.radix);
    const auto entries = CurrentRecord();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], TextEntry(0x0009, c.text)) << c.text;
    EXPECT_EQ(record::Record().length, 8 + std::strlen(c.text) + 1);
  }
}

TEST(FormatDigits, WritesExactlyWidthDigitsRightAligned) {
  struct Case {
    std::uint16_t value;
    std::int16_t radix, width;
    const char* digits;
  };
  const Case cases[] = {{7, 10, 2, "07"}, {123, 10, 2, "23"}, {1993, 10, 4, "1993"},  {0, 10, 3, "000"},
                        {35, 36, 1, "Z"}, {5, 2, 4, "0101"},  {0xFFFF, 16, 4, "FFFF"}};
  for (const Case& c : cases) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(record::FormatDigits(c.value, out, c.radix, c.width), out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(c.width)), c.digits);
    EXPECT_EQ(out[c.width], '#') << "no NUL, nothing past the width";
  }
}

TEST(FormatDigits, WidthZeroWritesNothingAndABadRadixGivesNull) {
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(record::FormatDigits(5, out, 10, 0), out);
  for (std::int16_t radix : {std::int16_t{1}, std::int16_t{37}, std::int16_t{-10}, std::int16_t{0}})
    EXPECT_EQ(record::FormatDigits(5, out, radix, 2), nullptr) << radix;
  EXPECT_EQ(std::string(out, 4), "####");
}

}  // namespace
