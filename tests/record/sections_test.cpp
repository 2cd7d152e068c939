// The sections of the record: the main paths, each error code in its place, the
// repairs of the data section, and callers' blocks that cannot be read whole.
#include "record/sections.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/caller_blocks.h"
#include "common/driver_machine.h"
#include "record/record_buffer.h"

namespace {

using platform::FarPtr;
using testing_support::Block;
using testing_support::CountedData;
using testing_support::CurrentRecord;
using testing_support::DataBlock;
using testing_support::DataItem;
using testing_support::DriverMachine;
using testing_support::Entry;
using testing_support::ErrorBlock;
using testing_support::ErrorTextBlock;
using testing_support::Keys;
using testing_support::MessageBlock;
using testing_support::ProductIdLong;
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
    segments_.emplace_back(
        std::make_unique<platform::CallerMemory>(dm.machine, platform::SegmentRequest{.size = segmentSize}));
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

TEST_F(Sections, ProductIdLongFormGivesKeysOneToSixFromTheirSlots) {
  const std::array<std::string, 5> texts = {"QORDD", "0001", "DISK01", "LEVEL2", "X"};
  EXPECT_EQ(Run(record::ProductIdSection, Put(ProductIdLong(texts, 'A'))),
            (Entries{TextEntry(QORDD_KEY_PRODUCT_TEXT_1, "QORDD"), TextEntry(QORDD_KEY_PRODUCT_TEXT_2, "0001"),
                     TextEntry(QORDD_KEY_PRODUCT_TEXT_3, "DISK01"), TextEntry(QORDD_KEY_PRODUCT_TEXT_4, "LEVEL2"),
                     TextEntry(QORDD_KEY_PRODUCT_TEXT_5, "X"), TextEntry(QORDD_KEY_PRODUCT_CHARACTER, "A")}));
  const std::array<std::string, 5> empty{};
  const Entries blank = Run(record::ProductIdSection, Put(ProductIdLong(empty, 0)));
  ASSERT_EQ(blank.size(), 6u);
  for (const Entry& e : blank) EXPECT_EQ(e.data, (std::vector<std::uint8_t>{0})) << e.key;
}

TEST_F(Sections, ProductIdSlotWithoutANulGivesTheSlotBytes) {
  const std::array<std::string, 5> texts = {"ABCDEFGHIJ", "12345", "", "", ""};  // slots 1 and 2 full
  const Entries e = Run(record::ProductIdSection, Put(ProductIdLong(texts, 0)));
  EXPECT_EQ(e.at(0), TextEntry(QORDD_KEY_PRODUCT_TEXT_1, "ABCDEFGHIJ"));
  EXPECT_EQ(e.at(1), TextEntry(QORDD_KEY_PRODUCT_TEXT_2, "12345"));
}

TEST_F(Sections, ProductIdShortFormGivesKeySevenAndReadsNoFurther) {
  EXPECT_EQ(Run(record::ProductIdSection, PutAtEnd(Block().Chars("PXDISK01.SYS").U8(0))),
            (Entries{TextEntry(QORDD_KEY_PRODUCT_ID, "DISK01.SYS")}));
  EXPECT_EQ(Run(record::ProductIdSection, PutAtEnd(Block().Chars("PXno end"))),
            (Entries{TextEntry(QORDD_KEY_PRODUCT_ID, "")}));
  EXPECT_EQ(Run(record::ProductIdSection, PutAtEnd(Block().Chars("PX"))),
            (Entries{TextEntry(QORDD_KEY_PRODUCT_ID, "")}));
}

// --- message ---

TEST_F(Sections, MessageMainPath) {
  const FarPtr text = mem.PutText("device not ready");
  const FarPtr one = mem.PutText("drive C");
  const FarPtr optional = mem.PutText("retry later");
  EXPECT_EQ(
      Run(record::MessageSection, Put(MessageBlock(text, 65535, 2, {one, FarPtr{}}, optional))),
      (Entries{TextEntry(QORDD_KEY_MESSAGE_TEXT, "device not ready"), TextEntry(QORDD_KEY_MESSAGE_NUMBER, "65535"),
               TextEntry(QORDD_KEY_MESSAGE_INSERT, "drive C"), TextEntry(QORDD_KEY_MESSAGE_INSERT, ""),
               TextEntry(QORDD_KEY_MESSAGE_OPTIONAL_TEXT, "retry later")}));
}

TEST_F(Sections, MessageInsertCounts) {
  const FarPtr text = mem.PutText("t");
  const FarPtr optional = mem.PutText("o");
  const FarPtr unreadable{0, 0x7FF8};
  const std::vector<FarPtr> garbage(9, unreadable);
  EXPECT_EQ(
      Keys(Run(record::MessageSection, Put(MessageBlock(text, 0, 0, garbage, optional)))),
      (std::vector<std::uint32_t>{QORDD_KEY_MESSAGE_TEXT, QORDD_KEY_MESSAGE_NUMBER, QORDD_KEY_MESSAGE_OPTIONAL_TEXT}))
      << "count 0: inserts beyond the count are never read";
  const Entries nine = Run(record::MessageSection, Put(MessageBlock(text, 0, 9, {}, FarPtr{})));
  ASSERT_EQ(nine.size(), 11u);
  for (int i = 2; i < 11; ++i) EXPECT_EQ(nine[i], TextEntry(QORDD_KEY_MESSAGE_INSERT, ""));
  EXPECT_EQ(Run(record::MessageSection, Put(MessageBlock(text, 0, 10, {}, optional))),
            (Entries{TextEntry(QORDD_KEY_MESSAGE_TEXT, "t"), TextEntry(QORDD_KEY_MESSAGE_NUMBER, "0"),
                     TextEntry(QORDD_KEY_ERROR_ENTRY, "303000a")}));
}

// A block is copied out of the caller's memory once, and everything the record says of
// it comes from that copy. An interrupt at each window of the section in turn rewrites
// the block into one whose eye-catcher is refused and whose number differs: before the
// copy the section refuses it, after the copy the record shows the block as first read.
// The copy moves a word at a time, so an interrupt inside it leaves a copy whose first
// words (the eye-catcher) are the block as first read and whose later ones (the number)
// are the rewritten block's; the record shows that copy, and no window gives anything
// that a second read of the block would.
TEST_F(Sections, ABlockIsReadOnceAndTheRecordShowsThatCopy) {
  const FarPtr text = mem.PutText("t");
  const FarPtr block = Put(MessageBlock(text, 1, 0, {}, FarPtr{}));
  Block rewritten = MessageBlock(text, 2, 0, {}, FarPtr{});
  std::memcpy(rewritten.bytes.data(), "XX", 2);
  const auto first = MessageBlock(text, 1, 0, {}, FarPtr{}).bytes;
  std::vector<std::string> seen;
  for (unsigned window = 1;; ++window) {
    std::memcpy(mem.Bytes().data() + block.offset, first.data(), first.size());
    platform::Machine::KernelSection inKernel;
    platform::ArmInterrupt(window, [&] {
      std::memcpy(mem.Bytes().data() + block.offset, rewritten.bytes.data(), rewritten.bytes.size());
    });
    std::string outcome;
    for (const Entry& e : Run(record::MessageSection, block)) outcome += std::to_string(e.key) + ":" + e.Text() + " ";
    const bool taken = !platform::InterruptArmed();
    platform::DisarmInterrupt();
    if (seen.empty() || seen.back() != outcome) seen.push_back(outcome);
    if (!taken) break;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2305:3015858 ", "769:t 771:2 ", "769:t 771:1 "}));
}

TEST_F(Sections, MessageWithANullRequiredTextHasTheEmptyText) {
  EXPECT_EQ(Run(record::MessageSection, Put(MessageBlock(FarPtr{}, 7, 0, {}, FarPtr{}))),
            (Entries{TextEntry(QORDD_KEY_MESSAGE_TEXT, ""), TextEntry(QORDD_KEY_MESSAGE_NUMBER, "7")}));
}

// --- error ---

TEST_F(Sections, ErrorMainPathCopiesCountedBytesUnchanged) {
  const FarPtr text = Put(ErrorTextBlock("seek error"));
  const FarPtr counted = Put(CountedData(5, {1, 0, 0xFF, 0, 7}));
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(0, 0xFFFFFFFF, text, counted))),
            (Entries{TextEntry(QORDD_KEY_ERROR_FIRST_NUMBER, "0"), TextEntry(QORDD_KEY_ERROR_SECOND_NUMBER, "ffffffff"),
                     TextEntry(QORDD_KEY_ERROR_TEXT, "seek error"), Raw(QORDD_KEY_ERROR_DATA, {1, 0, 0xFF, 0, 7})}));
}

TEST_F(Sections, ErrorTextSubBlockHasAGuardOfItsOwn) {
  const FarPtr counted = Put(CountedData(0));
  EXPECT_EQ(
      Keys(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, counted)))),
      (std::vector<std::uint32_t>{QORDD_KEY_ERROR_FIRST_NUMBER, QORDD_KEY_ERROR_SECOND_NUMBER, QORDD_KEY_ERROR_DATA}));
  const FarPtr sx = Put(ErrorTextBlock("text", "SX"));
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(1, 2, sx, counted))),
            (Entries{TextEntry(QORDD_KEY_ERROR_FIRST_NUMBER, "1"), TextEntry(QORDD_KEY_ERROR_SECOND_NUMBER, "2"),
                     TextEntry(QORDD_KEY_ERROR_ENTRY, "4035853"), Raw(QORDD_KEY_ERROR_DATA, {})}));
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(1, 2, PutAtEnd(Block().Chars("S")), counted))).at(2),
            TextEntry(QORDD_KEY_ERROR_ENTRY, "4030000"));
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(1, 2, PutAtEnd(Block().Chars("SS")), counted))).at(2),
            TextEntry(QORDD_KEY_ERROR_TEXT, ""))
      << "a text with nothing readable behind the eye-catcher";
}

TEST_F(Sections, ErrorCountedDataThatCannotBeReadIsLeftOut) {
  const FarPtr counted = PutAtEnd(CountedData(10, {'a', 'b', 'c'}));  // claims more than its segment holds
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, counted)))),
            (std::vector<std::uint32_t>{QORDD_KEY_ERROR_FIRST_NUMBER, QORDD_KEY_ERROR_SECOND_NUMBER}));
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, FarPtr{})))),
            (std::vector<std::uint32_t>{QORDD_KEY_ERROR_FIRST_NUMBER, QORDD_KEY_ERROR_SECOND_NUMBER}));
  EXPECT_EQ(Keys(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, PutAtEnd(Block().U8(3)))))),
            (std::vector<std::uint32_t>{QORDD_KEY_ERROR_FIRST_NUMBER, QORDD_KEY_ERROR_SECOND_NUMBER}))
      << "a count word cut by its segment's end";
}

TEST_F(Sections, ErrorCountedDataContinuesIntoTheNextSegmentOfAHugeObject) {
  const std::uint16_t huge = dm.machine.AllocHuge(2, 16, {});
  auto first = dm.machine.Bytes(huge);
  auto second = dm.machine.Bytes(static_cast<std::uint16_t>(huge + 8));
  first[0xFFFE] = std::byte{4};  // the count word ends at 0xFFFF: the bytes begin in the next segment
  first[0xFFFF] = std::byte{0};
  for (int i = 0; i < 4; ++i) second[i] = std::byte{static_cast<std::uint8_t>(0x61 + i)};
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, FarPtr{0xFFFE, huge}))).back(),
            Raw(QORDD_KEY_ERROR_DATA, {0x61, 0x62, 0x63, 0x64}));
  first[0xFFFA] = std::byte{8};
  first[0xFFFB] = std::byte{0};
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, FarPtr{0xFFFA, huge}))).back(),
            Raw(QORDD_KEY_ERROR_DATA, {0, 0, 4, 0, 0x61, 0x62, 0x63, 0x64}));
  EXPECT_EQ(Run(record::ErrorSection, Put(ErrorBlock(1, 2, FarPtr{}, PutAtEnd(ErrorBlock(0, 0, {}, {}), 200)))).size(),
            2u)
      << "nothing continues past a segment that ends before offset 0xFFFF";
}

// --- data ---

TEST_F(Sections, DataFlagSaysWhetherAMarkedBlockWasSupplied) {
  EXPECT_EQ(Run(record::DataFlag, Put(Block().Chars("DS").U8('R'))), (Entries{TextEntry(QORDD_KEY_DATA_FLAG, "1")}));
  EXPECT_EQ(Run(record::DataFlag, PutAtEnd(Block().Chars("DS"))), (Entries{TextEntry(QORDD_KEY_DATA_FLAG, "0")}));
  EXPECT_EQ(Run(record::DataFlag, PutAtEnd(Block().Chars("D"))), (Entries{TextEntry(QORDD_KEY_DATA_FLAG, "0")}));
  EXPECT_EQ(Run(record::DataFlag, Put(Block().Chars("DX").U8('R'))), (Entries{TextEntry(QORDD_KEY_DATA_FLAG, "0")}));
  EXPECT_EQ(Run(record::DataFlag, FarPtr{0, 0x7FF8}), (Entries{TextEntry(QORDD_KEY_DATA_FLAG, "0")}));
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
      {'A', FarPtr{}, {TextEntry(QORDD_KEY_ERROR_ENTRY, "5030000"), TextEntry(QORDD_KEY_DATA_TYPE, "R")}},
      {'Q', FarPtr{}, {TextEntry(QORDD_KEY_DATA_TYPE, "R")}},
      {'C', FarPtr{}, {TextEntry(QORDD_KEY_DATA_TYPE, "R")}},
      {'Q',
       name,
       {TextEntry(QORDD_KEY_DATA_NAME, "registers"), TextEntry(QORDD_KEY_ERROR_ENTRY, "5040051"),
        TextEntry(QORDD_KEY_DATA_TYPE, "C")}},
      {'A', name, {TextEntry(QORDD_KEY_DATA_NAME, "registers"), TextEntry(QORDD_KEY_DATA_TYPE, "A")}},
      {'R', FarPtr{0, 0x7FF8}, {TextEntry(QORDD_KEY_DATA_NAME, ""), TextEntry(QORDD_KEY_DATA_TYPE, "R")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(record::DataSection, Put(DataBlock(c.type, c.name, 0, {}))), c.expected) << c.type;
}

TEST_F(Sections, DataItemsAndTheirChecks) {
  const FarPtr name = mem.PutText("item");
  const FarPtr text = mem.PutText("hello");
  const FarPtr raw = mem.Put(std::vector<std::uint8_t>{9, 8, 7});
  const FarPtr unreadable{0, 0x7FF8};
  const std::vector<DataItem> items = {
      {0, unreadable, 1, text, 0},  // name kind 0: its pointer is not read
      {1, name, 0, raw, 3},
      {2, unreadable, 0, raw, 0},                    // data length 0: an empty raw entry
      {3, name, 1, text, 0},                         // name kind 3: the whole item is skipped
      {1, name, 2, text, 0},                         // data kind 2: the rest of the item is skipped
      {0, {}, 1, text, 0},                           // the item after still comes
      {0, {}, 0, PutAtEnd(Block().Chars("ab")), 3},  // raw bytes past its segment: left out
  };
  EXPECT_EQ(Run(record::DataSection, Put(DataBlock('R', FarPtr{}, static_cast<std::uint16_t>(items.size()), items))),
            (Entries{TextEntry(QORDD_KEY_DATA_TYPE, "R"), TextEntry(QORDD_KEY_ITEM_TEXT, "hello"),
                     TextEntry(QORDD_KEY_ITEM_NAME, "item"), Raw(QORDD_KEY_ITEM_BYTES, {9, 8, 7}),
                     Raw(QORDD_KEY_ITEM_BYTES, {}), TextEntry(QORDD_KEY_ERROR_ENTRY, "6a00003"),
                     TextEntry(QORDD_KEY_ITEM_NAME, "item"), TextEntry(QORDD_KEY_ERROR_ENTRY, "6560002"),
                     TextEntry(QORDD_KEY_ITEM_TEXT, "hello")}));
}

TEST_F(Sections, DataItemCountIsCappedAt300) {
  // Item i is the one byte i & 0xFF, so that each item's entry shows which item it came from.
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const FarPtr raw = mem.Put(bytes);
  std::vector<DataItem> items(301);
  for (std::uint16_t i = 0; i < 300; ++i)
    items[i] = DataItem{0, {}, 0, FarPtr{static_cast<std::uint16_t>(raw.offset + i), raw.selector}, 1};
  items[300] = DataItem{9, {}, 9, {}, 0};  // the 301st would give an error entry if it were read
  const Entries e = Run(record::DataSection, Put(DataBlock('R', FarPtr{}, 301, items)));
  ASSERT_EQ(e.size(), 302u);
  EXPECT_EQ(e[1], TextEntry(QORDD_KEY_ERROR_ENTRY, "505012d"));
  for (std::size_t i = 0; i < 300; ++i)
    EXPECT_EQ(e[2 + i], Raw(QORDD_KEY_ITEM_BYTES, {static_cast<std::uint8_t>(i)})) << "item " << i;
  EXPECT_EQ(Keys(Run(record::DataSection, Put(DataBlock('R', FarPtr{}, 0, {DataItem{9, {}, 9, {}, 0}})))),
            (std::vector<std::uint32_t>{QORDD_KEY_DATA_TYPE}))
      << "a count of 0 reads no items";
}

TEST_F(Sections, AnItemNotReadableWholeEndsTheLoop) {
  const FarPtr text = mem.PutText("x");
  Block b = DataBlock('R', FarPtr{}, 3, {DataItem{0, {}, 1, text, 0}, DataItem{0, {}, 1, text, 0}});
  b.Zeros(13);  // the third item has 13 of its 14 bytes in the segment
  EXPECT_EQ(Keys(Run(record::DataSection, PutAtEnd(b))),
            (std::vector<std::uint32_t>{QORDD_KEY_DATA_TYPE, QORDD_KEY_ITEM_TEXT, QORDD_KEY_ITEM_TEXT}));
}

// --- blocks a section cannot take: one error entry and nothing else

// The fixed parts, as declared.
constexpr std::size_t kProductIdLong = sizeof(qordd_product_id_long);
constexpr std::size_t kMessage = sizeof(qordd_message_block);
constexpr std::size_t kError = sizeof(qordd_error_block);
constexpr std::size_t kData = sizeof(qordd_data_block);
constexpr std::size_t kAlert = sizeof(qordd_alert_header);

struct BlockFault {
  const char* what;
  void (*section)(FarPtr);
  const char* eyeCatcher;  // the block's first two bytes; zeros follow
  std::size_t fixedPart;   // read whole before anything else
  std::size_t readable;    // bytes of the fixed part before the end of the block's segment
  const char* error;       // the error entry's text: code and value
};
void PrintTo(const BlockFault& c, std::ostream* os) { *os << c.what; }

class BlockFaults : public Sections, public ::testing::WithParamInterface<BlockFault> {};

TEST_P(BlockFaults, GiveOneErrorEntryAndNothingElse) {
  const BlockFault& c = GetParam();
  Block b = Block().Chars(c.eyeCatcher).Zeros(c.fixedPart - QORDD_EYE_CATCHER_SIZE);
  b.bytes.resize(c.readable);
  EXPECT_EQ(Run(c.section, PutAtEnd(b)), (Entries{TextEntry(QORDD_KEY_ERROR_ENTRY, c.error)})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    , BlockFaults,
    ::testing::Values(
        BlockFault{"ProductIdOfAnotherEyeCatcher", record::ProductIdSection, "PY", kProductIdLong, kProductIdLong,
                   "1035950"},
        BlockFault{"ProductIdOfOneReadableByte", record::ProductIdSection, QORDD_EYE_PRODUCT_ID_LONG, kProductIdLong, 1,
                   "1030000"},
        BlockFault{"ProductIdLongFormCutShort", record::ProductIdSection, QORDD_EYE_PRODUCT_ID_LONG, kProductIdLong,
                   kProductIdLong - 1, "1030000"},
        // IP is found in PIPX, but not at an even place, where the accepted codes begin.
        BlockFault{"ProductIdOfTheCodeBetweenTheAcceptedOnes", record::ProductIdSection, "IP", kProductIdLong,
                   kProductIdLong, "1035049"},
        BlockFault{"MessageOfAnotherEyeCatcher", record::MessageSection, "MX", kMessage, kMessage, "301584d"},
        BlockFault{"MessageCutShort", record::MessageSection, QORDD_EYE_MESSAGE, kMessage, kMessage - 1, "3010000"},
        BlockFault{"ErrorOfAnotherEyeCatcher", record::ErrorSection, "EX", kError, kError, "4015845"},
        BlockFault{"ErrorCutShort", record::ErrorSection, QORDD_EYE_ERROR, kError, kError - 1, "4010000"},
        BlockFault{"DataOfAnotherEyeCatcher", record::DataSection, "DX", kData, kData, "5015844"},
        BlockFault{"DataCutShort", record::DataSection, QORDD_EYE_DATA, kData, kData - 1, "5010000"},
        BlockFault{"AlertOfAnotherEyeCatcher", record::AlertSection, "GB", kAlert, kAlert, "7174247"},
        // AI is found in GAINAP, but not at an even place.
        BlockFault{"AlertOfTheCodeBetweenTheAcceptedOnes", record::AlertSection, "AI", kAlert, kAlert, "7174941"},
        BlockFault{"AlertOfOneReadableByte", record::AlertSection, QORDD_EYE_ALERT, kAlert, 1, "7170000"}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

// A null block: a fault where the section is required, nothing where it is optional.
TEST_F(Sections, ANullBlockIsAFaultOnlyWhereTheSectionIsRequired) {
  EXPECT_EQ(Run(record::ProductIdSection, FarPtr{}), (Entries{TextEntry(QORDD_KEY_ERROR_ENTRY, "1030000")}));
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
      {"an SS sub-block at 0xFFFE, its text at 0x10000",
       record::ErrorSection,
       Block().Chars("SS"),
       baitText,
       {TextEntry(QORDD_KEY_ERROR_FIRST_NUMBER, "1"), TextEntry(QORDD_KEY_ERROR_SECOND_NUMBER, "2"),
        TextEntry(QORDD_KEY_ERROR_TEXT, "")}},
      {"data items from 0x10000 on",
       record::DataSection,
       DataBlock('R', FarPtr{}, 3, {DataItem{0, {}, 1, x, 0}}),
       baitItems,
       {TextEntry(QORDD_KEY_DATA_TYPE, "R"), TextEntry(QORDD_KEY_ITEM_TEXT, "x")}},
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
      const FarPtr tested = c.section == record::ErrorSection ? Put(ErrorBlock(1, 2, block, FarPtr{})) : block;
      EXPECT_EQ(Run(c.section, tested), c.expected) << c.name << (huge ? ", in a huge object" : "");
    }
  }
}

TEST_F(Sections, EntriesThatNoLongerFitAreDroppedWholeAndSmallerOnesStillGoIn) {
  const std::uint16_t big = dm.machine.AllocSegment({.size = 49900});
  const FarPtr text = mem.PutText("small");
  const std::vector<DataItem> items = {{0, {}, 0, FarPtr{0, big}, 49900},  // fills the record almost to the end
                                       {0, {}, 0, FarPtr{0, big}, 200},    // does not fit
                                       {0, {}, 1, text, 0}};               // still fits
  const Entries e = Run(record::DataSection, Put(DataBlock('R', FarPtr{}, 3, items)));
  EXPECT_EQ(Keys(e), (std::vector<std::uint32_t>{QORDD_KEY_DATA_TYPE, QORDD_KEY_ITEM_BYTES, QORDD_KEY_ITEM_TEXT}));
  EXPECT_LE(record::Record().length, record::kRecordCapacity);
}

}  // namespace
