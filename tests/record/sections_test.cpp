// The sections of the record: the main paths, each error code in its place, the
// repairs of the data section, and callers' blocks that cannot be read whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/block_builder.h"
#include "common/driver_machine.h"
#include "record/record_buffer.h"
#include "record/sections.h"

namespace {

using platform::FarPtr;
using testing_support::Block;
using testing_support::CurrentRecord;
using testing_support::DriverMachine;
using testing_support::Entry;
using testing_support::Keys;
using testing_support::TextEntry;
using Entries = std::vector<Entry>;

Entry Raw(std::uint32_t key, std::vector<std::uint8_t> data) {
  Entry e;
  e.key = key;
  e.data = std::move(data);
  return e;
}

class Sections : public ::testing::Test {
 protected:
  DriverMachine dm;
  platform::CallerMemory mem{dm.machine};
  FarPtr Put(const Block& b) { return mem.Put(b.bytes); }
  // A block that ends exactly at the end of a segment of its own.
  FarPtr PutAtEnd(const Block& b, std::uint32_t segmentSize = 256) {
    segments_.emplace_back(std::make_unique<platform::CallerMemory>(dm.machine, platform::SegmentRequest{.size = segmentSize}));
    return segments_.back()->PutAtEnd(b.bytes);
  }
  template <typename Section>
  Entries Run(Section section, FarPtr block) {
    record::EmptyRecord();
    section(block);
    return CurrentRecord();
  }

 private:
  std::vector<std::unique_ptr<platform::CallerMemory>> segments_;
};

// --- product identification ---

Block LongForm(const std::string t[5], std::uint8_t character) {
  Block b;
  b.Chars("PI").Chars(t[0], 10).Chars(t[1], 5).Chars(t[2], 9).Chars(t[3], 9).Chars(t[4], 9).U8(character);
  return b;
}

TEST_F(Sections, ProductIdLongFormGivesKeysOneToSixFromTheirSlots) {
  const std::string texts[5] = {"QORDD", "0001", "DISK01", "LEVEL2", "X"};
  EXPECT_EQ(Run(record::ProductIdSection, Put(LongForm(texts, 'A'))),
            (Entries{TextEntry(1, "QORDD"), TextEntry(2, "0001"), TextEntry(3, "DISK01"), TextEntry(4, "LEVEL2"),
                     TextEntry(5, "X"), TextEntry(6, "A")}));
  const std::string empty[5] = {};
  const Entries blank = Run(record::ProductIdSection, Put(LongForm(empty, 0)));
  ASSERT_EQ(blank.size(), 6u);
  for (const Entry& e : blank) EXPECT_EQ(e.data, (std::vector<std::uint8_t>{0})) << e.key;
}

TEST_F(Sections, ProductIdSlotWithoutANulGivesTheSlotBytes) {
  const std::string texts[5] = {"ABCDEFGHIJ", "12345", "", "", ""};  // slots 1 and 2 full
  const Entries e = Run(record::ProductIdSection, Put(LongForm(texts, 0)));
  EXPECT_EQ(e.at(0), TextEntry(1, "ABCDEFGHIJ"));
  EXPECT_EQ(e.at(1), TextEntry(2, "12345"));
}

TEST_F(Sections, ProductIdShortFormGivesKeySevenAndReadsNoFurther) {
  EXPECT_EQ(Run(record::ProductIdSection, PutAtEnd(Block().Chars("PXDISK01.SYS").U8(0))),
            (Entries{TextEntry(7, "DISK01.SYS")}));
  EXPECT_EQ(Run(record::ProductIdSection, PutAtEnd(Block().Chars("PXno end"))), (Entries{TextEntry(7, "")}));
  EXPECT_EQ(Run(record::ProductIdSection, PutAtEnd(Block().Chars("PX"))), (Entries{TextEntry(7, "")}));
}

// --- message ---

Block Message(FarPtr text, std::uint16_t number, std::uint8_t count, std::vector<FarPtr> inserts, FarPtr optional,
              const char* eye = "MG") {
  Block b;
  b.Chars(eye).Far(text).U16(number).Zeros(3).U8(count);
  inserts.resize(9);
  for (FarPtr p : inserts) b.Far(p);
  return b.Far(optional);
}

TEST_F(Sections, MessageMainPath) {
  const FarPtr text = mem.PutText("device not ready");
  const FarPtr one = mem.PutText("drive C");
  const FarPtr optional = mem.PutText("retry later");
  EXPECT_EQ(Run(record::MessageSection, Put(Message(text, 65535, 2, {one, FarPtr{}}, optional))),
            (Entries{TextEntry(0x0301, "device not ready"), TextEntry(0x0303, "65535"), TextEntry(0x0305, "drive C"),
                     TextEntry(0x0305, ""), TextEntry(0x0302, "retry later")}));
}

TEST_F(Sections, MessageInsertCounts) {
  const FarPtr text = mem.PutText("t");
  const FarPtr optional = mem.PutText("o");
  const FarPtr unreadable{0, 0x7FF8};
  const std::vector<FarPtr> garbage(9, unreadable);
  EXPECT_EQ(Keys(Run(record::MessageSection, Put(Message(text, 0, 0, garbage, optional)))),
            (std::vector<std::uint32_t>{0x0301, 0x0303, 0x0302}))
      << "count 0: inserts beyond the count are never read";
  const Entries nine = Run(record::MessageSection, Put(Message(text, 0, 9, {}, FarPtr{})));
  ASSERT_EQ(nine.size(), 11u);
  for (int i = 2; i < 11; ++i) EXPECT_EQ(nine[i], TextEntry(0x0305, ""));
  EXPECT_EQ(Run(record::MessageSection, Put(Message(text, 0, 10, {}, optional))),
            (Entries{TextEntry(0x0301, "t"), TextEntry(0x0303, "0"), TextEntry(0x0901, "303000a")}));
}

TEST_F(Sections, MessageWithANullRequiredTextHasTheEmptyText) {
  EXPECT_EQ(Run(record::MessageSection, Put(Message(FarPtr{}, 7, 0, {}, FarPtr{}))),
            (Entries{TextEntry(0x0301, ""), TextEntry(0x0303, "7")}));
}

// --- error ---

Block Error(std::uint32_t first, std::uint32_t second, FarPtr textBlock, FarPtr counted, const char* eye = "ER") {
  return Block().Chars(eye).U32(first).U32(second).Far(textBlock).Far(counted);
}

TEST_F(Sections, ErrorMainPathCopiesCountedBytesUnchanged) {
  const FarPtr text = Put(Block().Chars("SSseek error").U8(0));
  const FarPtr counted = Put(Block().U16(5).U8(1).U8(0).U8(0xFF).U8(0).U8(7));
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(0, 0xFFFFFFFF, text, counted))),
            (Entries{TextEntry(0x0201, "0"), TextEntry(0x0202, "ffffffff"), TextEntry(0x0205, "seek error"),
                     Raw(0x0204, {1, 0, 0xFF, 0, 7})}));
}

TEST_F(Sections, ErrorTextSubBlockHasAGuardOfItsOwn) {
  const FarPtr counted = Put(Block().U16(0));
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, counted)))),
            (std::vector<std::uint32_t>{0x0201, 0x0202, 0x0204}));
  const FarPtr sx = Put(Block().Chars("SXtext").U8(0));
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(1, 2, sx, counted))),
            (Entries{TextEntry(0x0201, "1"), TextEntry(0x0202, "2"), TextEntry(0x0901, "4035853"), Raw(0x0204, {})}));
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(1, 2, PutAtEnd(Block().Chars("S")), counted))).at(2),
            TextEntry(0x0901, "4030000"));
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(1, 2, PutAtEnd(Block().Chars("SS")), counted))).at(2),
            TextEntry(0x0205, "")) << "a text with nothing readable behind the eye-catcher";
}

TEST_F(Sections, ErrorCountedDataThatCannotBeReadIsLeftOut) {
  const FarPtr counted = PutAtEnd(Block().U16(10).Chars("abc"));  // claims more than its segment holds
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, counted)))),
            (std::vector<std::uint32_t>{0x0201, 0x0202}));
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, FarPtr{})))),
            (std::vector<std::uint32_t>{0x0201, 0x0202}));
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, PutAtEnd(Block().U8(3)))))),
            (std::vector<std::uint32_t>{0x0201, 0x0202}))
      << "a count word cut by its segment's end";
}

TEST_F(Sections, ErrorCountedDataContinuesIntoTheNextSegmentOfAHugeObject) {
  const std::uint16_t huge = dm.machine.AllocHuge(2, 16, {});
  auto first = dm.machine.Bytes(huge);
  auto second = dm.machine.Bytes(static_cast<std::uint16_t>(huge + 8));
  first[0xFFFE] = std::byte{4};  // the count word ends at 0xFFFF: the bytes begin in the next segment
  first[0xFFFF] = std::byte{0};
  for (int i = 0; i < 4; ++i) second[i] = std::byte{static_cast<std::uint8_t>(0x61 + i)};
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, FarPtr{0xFFFE, huge}))).back(),
            Raw(0x0204, {0x61, 0x62, 0x63, 0x64}));
  first[0xFFFA] = std::byte{8};
  first[0xFFFB] = std::byte{0};
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, FarPtr{0xFFFA, huge}))).back(),
            Raw(0x0204, {0, 0, 4, 0, 0x61, 0x62, 0x63, 0x64}));
  EXPECT_EQ(Run(record::ErrorSection, Put(Error(1, 2, FarPtr{}, PutAtEnd(Error(0, 0, {}, {}), 200)))).size(), 2u)
      << "nothing continues past a segment that ends before offset 0xFFFF";
}

// --- data ---

struct Item {
  std::uint8_t nameKind;
  FarPtr name;
  std::uint8_t dataKind;
  FarPtr data;
  std::uint32_t length;
};

Block Data(char type, FarPtr name, std::uint16_t count, const std::vector<Item>& items, const char* eye = "DS") {
  Block b;
  b.Chars(eye).U8(static_cast<std::uint8_t>(type)).Far(name).U16(count);
  for (const Item& i : items) b.U8(i.nameKind).Far(i.name).U8(i.dataKind).Far(i.data).U32(i.length);
  return b;
}


TEST_F(Sections, DataFlagSaysWhetherAMarkedBlockWasSupplied) {
  EXPECT_EQ(Run(record::DataFlag, Put(Block().Chars("DS").U8('R'))), (Entries{TextEntry(0x0500, "1")}));
  EXPECT_EQ(Run(record::DataFlag, PutAtEnd(Block().Chars("DS"))), (Entries{TextEntry(0x0500, "0")}));
  EXPECT_EQ(Run(record::DataFlag, PutAtEnd(Block().Chars("D"))), (Entries{TextEntry(0x0500, "0")}));
  EXPECT_EQ(Run(record::DataFlag, Put(Block().Chars("DX").U8('R'))), (Entries{TextEntry(0x0500, "0")}));
  EXPECT_EQ(Run(record::DataFlag, FarPtr{0, 0x7FF8}), (Entries{TextEntry(0x0500, "0")}));
  EXPECT_EQ(Run(record::DataFlag, FarPtr{}), Entries{});
}

TEST_F(Sections, DataTypeRepairs) {
  const FarPtr name = mem.PutText("registers");
  struct Case {
    char type;
    FarPtr name;
    Entries expected;
  };
  const Case cases[] = {
      {'A', FarPtr{}, {TextEntry(0x0901, "5030000"), TextEntry(0x0709, "R")}},
      {'Q', FarPtr{}, {TextEntry(0x0709, "R")}},
      {'C', FarPtr{}, {TextEntry(0x0709, "R")}},
      {'Q', name, {TextEntry(0x070A, "registers"), TextEntry(0x0901, "5040051"), TextEntry(0x0709, "C")}},
      {'A', name, {TextEntry(0x070A, "registers"), TextEntry(0x0709, "A")}},
      {'R', FarPtr{0, 0x7FF8}, {TextEntry(0x070A, ""), TextEntry(0x0709, "R")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(record::DataSection, Put(Data(c.type, c.name, 0, {}))), c.expected) << c.type;
}

TEST_F(Sections, DataItemsAndTheirChecks) {
  const FarPtr name = mem.PutText("item");
  const FarPtr text = mem.PutText("hello");
  const FarPtr raw = mem.Put(std::vector<std::uint8_t>{9, 8, 7});
  const FarPtr unreadable{0, 0x7FF8};
  const std::vector<Item> items = {
      {0, unreadable, 1, text, 0},   // name kind 0: its pointer is not read
      {1, name, 0, raw, 3},
      {2, unreadable, 0, raw, 0},    // data length 0: an empty raw entry
      {3, name, 1, text, 0},         // name kind 3: the whole item is skipped
      {1, name, 2, text, 0},         // data kind 2: the rest of the item is skipped
      {0, {}, 1, text, 0},           // the item after still comes
      {0, {}, 0, PutAtEnd(Block().Chars("ab")), 3},  // raw bytes past its segment: left out
  };
  EXPECT_EQ(Run(record::DataSection, Put(Data('R', FarPtr{}, static_cast<std::uint16_t>(items.size()), items))),
            (Entries{TextEntry(0x0709, "R"), TextEntry(0x070D, "hello"), TextEntry(0x070B, "item"), Raw(0x0715, {9, 8, 7}),
                     Raw(0x0715, {}), TextEntry(0x0901, "6a00003"), TextEntry(0x070B, "item"),
                     TextEntry(0x0901, "6560002"), TextEntry(0x070D, "hello")}));
}

TEST_F(Sections, DataItemCountIsCappedAt300) {
  const FarPtr text = mem.PutText("x");
  std::vector<Item> items(301, Item{0, {}, 1, text, 0});
  items[300] = Item{9, {}, 9, {}, 0};  // the 301st would give an error entry if it were read
  const Entries e = Run(record::DataSection, Put(Data('R', FarPtr{}, 301, items)));
  ASSERT_EQ(e.size(), 302u);
  EXPECT_EQ(e[1], TextEntry(0x0901, "505012d"));
  EXPECT_EQ(e.back(), TextEntry(0x070D, "x"));
  EXPECT_EQ(Keys(Run(record::DataSection, Put(Data('R', FarPtr{}, 0, {Item{9, {}, 9, {}, 0}})))),
            (std::vector<std::uint32_t>{0x0709})) << "a count of 0 reads no items";
}

TEST_F(Sections, AnItemNotReadableWholeEndsTheLoop) {
  const FarPtr text = mem.PutText("x");
  Block b = Data('R', FarPtr{}, 3, {Item{0, {}, 1, text, 0}, Item{0, {}, 1, text, 0}});
  b.Zeros(13);  // the third item has 13 of its 14 bytes in the segment
  EXPECT_EQ(Keys(Run(record::DataSection, PutAtEnd(b))), (std::vector<std::uint32_t>{0x0709, 0x070D, 0x070D}));
}

// --- blocks a section cannot take: one error entry and nothing else

// Sizes of the blocks' fixed parts, which each section reads whole before anything else.
constexpr std::size_t kProductIdLongForm = 45;
constexpr std::size_t kMessageBlock = 52;
constexpr std::size_t kErrorBlock = 18;
constexpr std::size_t kDataBlock = 9;
constexpr std::size_t kAlertBlock = 25;

struct BlockFault {
  const char* what;
  void (*section)(FarPtr);
  const char* eyeCatcher;  // the block's first two bytes; zeros follow
  std::size_t fixedPart;
  std::size_t readable;  // bytes of the fixed part before the end of the block's segment
  const char* error;     // the error entry's text: code and value
};
void PrintTo(const BlockFault& c, std::ostream* os) { *os << c.what; }

class BlockFaults : public Sections, public ::testing::WithParamInterface<BlockFault> {};

TEST_P(BlockFaults, GiveOneErrorEntryAndNothingElse) {
  const BlockFault& c = GetParam();
  Block b = Block().Chars(c.eyeCatcher).Zeros(c.fixedPart - 2);
  b.bytes.resize(c.readable);
  EXPECT_EQ(Run(c.section, PutAtEnd(b)), (Entries{TextEntry(0x0901, c.error)})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    , BlockFaults,
    ::testing::Values(
        BlockFault{"ProductIdOfAnotherEyeCatcher", record::ProductIdSection, "PY", kProductIdLongForm,
                   kProductIdLongForm, "1035950"},
        BlockFault{"ProductIdOfOneReadableByte", record::ProductIdSection, "PI", kProductIdLongForm, 1, "1030000"},
        BlockFault{"ProductIdLongFormCutShort", record::ProductIdSection, "PI", kProductIdLongForm,
                   kProductIdLongForm - 1, "1030000"},
        // IP is found in PIPX, but not at an even place, where the accepted codes begin.
        BlockFault{"ProductIdOfTheCodeBetweenTheAcceptedOnes", record::ProductIdSection, "IP", kProductIdLongForm,
                   kProductIdLongForm, "1035049"},
        BlockFault{"MessageOfAnotherEyeCatcher", record::MessageSection, "MX", kMessageBlock, kMessageBlock, "301584d"},
        BlockFault{"MessageCutShort", record::MessageSection, "MG", kMessageBlock, kMessageBlock - 1, "3010000"},
        BlockFault{"ErrorOfAnotherEyeCatcher", record::ErrorSection, "EX", kErrorBlock, kErrorBlock, "4015845"},
        BlockFault{"ErrorCutShort", record::ErrorSection, "ER", kErrorBlock, kErrorBlock - 1, "4010000"},
        BlockFault{"DataOfAnotherEyeCatcher", record::DataSection, "DX", kDataBlock, kDataBlock, "5015844"},
        BlockFault{"DataCutShort", record::DataSection, "DS", kDataBlock, kDataBlock - 1, "5010000"},
        BlockFault{"AlertOfAnotherEyeCatcher", record::AlertSection, "GB", kAlertBlock, kAlertBlock, "7174247"},
        // AI is found in GAINAP, but not at an even place.
        BlockFault{"AlertOfTheCodeBetweenTheAcceptedOnes", record::AlertSection, "AI", kAlertBlock, kAlertBlock,
                   "7174941"},
        BlockFault{"AlertOfOneReadableByte", record::AlertSection, "GA", kAlertBlock, 1, "7170000"}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

// A null block: a fault where the section is required, nothing where it is optional.
TEST_F(Sections, ANullBlockIsAFaultOnlyWhereTheSectionIsRequired) {
  EXPECT_EQ(Run(record::ProductIdSection, FarPtr{}), (Entries{TextEntry(0x0901, "1030000")}));
  EXPECT_EQ(Run(record::MessageSection, FarPtr{}), Entries{});
  EXPECT_EQ(Run(record::AlertSection, FarPtr{}), Entries{});
}

// A block that ends at offset 0xFFFF, with bait where an offset past it would land if
// it wrapped to the start of the segment, or ran on into the next one of a huge object.
TEST_F(Sections, OffsetsPastTheEndOfASegmentNeitherWrapNorRunOn) {
  const FarPtr x = mem.PutText("x");
  const FarPtr bait = mem.PutText("bait");
  const Block baitText = Block().Chars("wrapped").U8(0);
  Block baitItems;  // two items, each a text "bait"
  for (int i = 0; i < 2; ++i) baitItems.U8(0).Far({}).U8(1).Far(bait).U32(0);
  struct Case {
    const char* name;
    void (*section)(FarPtr);
    Block block;  // the error block's text sub-block, or the data block
    Block bait;
    Entries expected;
  };
  const Case cases[] = {
      {"an SS sub-block at 0xFFFE, its text at 0x10000", record::ErrorSection, Block().Chars("SS"), baitText,
       {TextEntry(0x0201, "1"), TextEntry(0x0202, "2"), TextEntry(0x0205, "")}},
      {"data items from 0x10000 on", record::DataSection, Data('R', FarPtr{}, 3, {Item{0, {}, 1, x, 0}}),
       baitItems, {TextEntry(0x0709, "R"), TextEntry(0x070D, "x")}},
  };
  for (const Case& c : cases) {
    for (const bool huge : {false, true}) {
      std::uint16_t selector = 0, next = 0;
      if (huge) {
        selector = dm.machine.AllocHuge(2, 64, {});
        next = static_cast<std::uint16_t>(selector + 8);
      } else {
        selector = next = dm.machine.AllocSegment({});
      }
      const auto offset = static_cast<std::uint16_t>(0x10000 - c.block.bytes.size());
      std::memcpy(dm.machine.Bytes(selector).data() + offset, c.block.bytes.data(), c.block.bytes.size());
      for (const std::uint16_t baited : {selector, next})
        std::memcpy(dm.machine.Bytes(baited).data(), c.bait.bytes.data(), c.bait.bytes.size());
      const FarPtr block{offset, selector};
      const FarPtr tested = c.section == record::ErrorSection ? Put(Error(1, 2, block, FarPtr{})) : block;
      EXPECT_EQ(Run(c.section, tested), c.expected) << c.name << (huge ? ", in a huge object" : "");
    }
  }
}

TEST_F(Sections, EntriesThatNoLongerFitAreDroppedWholeAndSmallerOnesStillGoIn) {
  const std::uint16_t big = dm.machine.AllocSegment({.size = 49900});
  const FarPtr text = mem.PutText("small");
  const std::vector<Item> items = {{0, {}, 0, FarPtr{0, big}, 49900},   // fills the record almost to the end
                                   {0, {}, 0, FarPtr{0, big}, 200},     // does not fit
                                   {0, {}, 1, text, 0}};                // still fits
  const Entries e = Run(record::DataSection, Put(Data('R', FarPtr{}, 3, items)));
  EXPECT_EQ(Keys(e), (std::vector<std::uint32_t>{0x0709, 0x0715, 0x070D}));
  EXPECT_LE(record::Record().length, record::kRecordCapacity);
}

}  // namespace
