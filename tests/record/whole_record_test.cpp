// Whole records: a probe with every section but the alert, laid out over several
// segments and a huge object, and its malformed variants, each checked by key order
// and by its error entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/caller_blocks.h"
#include "common/driver_machine.h"
#include "record/formatter.h"
#include "record/record_buffer.h"

namespace {

using platform::FarPtr;
using testing_support::AlertHeader;
using testing_support::AlertHeaderFields;
using testing_support::CountedData;
using testing_support::CurrentRecord;
using testing_support::DataBlock;
using testing_support::DriverMachine;
using testing_support::Entry;
using testing_support::ErrorBlock;
using testing_support::ErrorTextBlock;
using testing_support::Keys;
using testing_support::MessageBlock;
using testing_support::ProbeBlock;
using testing_support::ProductIdLong;
using testing_support::TextOf;

// What a variant changes in an otherwise well-formed probe.
struct Variant {
  const char* name = "well formed";
  const char* productEye = QORDD_EYE_PRODUCT_ID_LONG;
  const char* messageEye = QORDD_EYE_MESSAGE;
  // Goes into the message block as the count alone. Probe supplies two insert pointers whatever
  // this says, so a count of 10 tests the refusal of the count, which comes before an insert is
  // read.
  std::uint8_t inserts = 2;
  const char* errorEye = QORDD_EYE_ERROR;
  const char* textEye = QORDD_EYE_ERROR_TEXT;
  const char* dataEye = QORDD_EYE_DATA;
  // A is kept because the data block has a name. Q with a name is recorded as C, after an error
  // entry that holds the refused letter: 5040051 ends in 0x51, which is Q.
  char type = 'A';
  std::uint8_t firstNameKind = QORDD_NAME_KIND_NAMED;
  std::uint8_t firstDataKind = QORDD_DATA_KIND_BYTES;
  const char* alertEye = nullptr;  // no alert block
  // Has an effect only together with alertEye, since Probe builds no header without one.
  bool emptyAlert = false;
};

class WholeRecord : public ::testing::Test {
 protected:
  // Must stay the first member: the members below are initialised from dm.machine, and C++
  // initialises members in the order they are declared.
  DriverMachine dm;
  platform::CallerMemory head{dm.machine};           // probe block, probe text, product identification
  platform::CallerMemory messageMemory{dm.machine};  // the message block and its texts
  platform::CallerMemory errorMemory{dm.machine, {.size = 1024}};
  std::uint16_t huge = dm.machine.AllocHuge(2, 4096, {});  // the data block and its items

  // The clock is fixed before a probe is formatted, so that the date entry can be compared as
  // text: month 3 and day 5 are padded to give 19930305.
  void SetUp() override {
    dm.machine.SetFixedTime({.year = 1993, .month = 3, .day = 5, .hour = 9, .minute = 7, .second = 2, .hundredths = 4});
  }

  // Places bytes into the huge object's first segment at an offset of the test's choosing.
  FarPtr PutHuge(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
    auto seg = dm.machine.Bytes(huge);
    // The span covers the first segment alone, so offset plus size may reach 0x10000 but not pass
    // it. The eight bytes at 0xFFF8 fill it exactly; bytes meant for the second segment have to be
    // written through its own selector.
    for (std::size_t i = 0; i < bytes.size(); ++i) seg[offset + i] = std::byte{bytes[i]};
    return FarPtr{offset, huge};
  }

  // Builds from the leaves up: a block holds far pointers to its texts and sub-blocks, so these
  // are placed first and the probe block last. The parts in the huge object have fixed offsets, so
  // a second call overwrites those of the first.
  FarPtr Probe(const Variant& v) {
    const FarPtr productId = head.Put(
        ProductIdLong({"QORDD", "0001", "DISK01", "LEVEL2", "SYS"}, 'D', v.productEye).bytes);
    const FarPtr text = head.PutText("controller timed out");

    const FarPtr messageText = messageMemory.PutText("drive not ready");
    const std::vector<FarPtr> inserts = {messageMemory.PutText("C:"), messageMemory.PutText("3")};
    const FarPtr optional = messageMemory.PutText("press retry");
    const FarPtr msg = messageMemory.Put(
        MessageBlock(messageText, 4711, v.inserts, inserts, optional, v.messageEye).bytes);

    const FarPtr textBlock = errorMemory.Put(ErrorTextBlock("seek failed", v.textEye).bytes);
    const FarPtr counted = errorMemory.Put(CountedData(4, {0xDE, 0xAD, 0, 0xEF}).bytes);
    const FarPtr er = errorMemory.Put(ErrorBlock(0x12, 0xFFFFFFFF, textBlock, counted, v.errorEye).bytes);

    // Item data: raw bytes that cross from the first segment into the second.
    auto second = dm.machine.Bytes(static_cast<std::uint16_t>(huge + 8));
    // The second segment has the selector huge + 8. Its first 16 bytes continue the 8 placed at
    // 0xFFF8, which makes up the item's length of 24; the values 0x70 to 0x77 and 0x80 to 0x8F
    // show on which side of the boundary a wrong byte arose.
    for (int i = 0; i < 16; ++i) second[i] = std::byte{static_cast<std::uint8_t>(0x80 + i)};
    const FarPtr crossing = PutHuge(0xFFF8, {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77});
    const FarPtr dataName = PutHuge(0x0100, {'r', 'e', 'g', 's', 0});
    const FarPtr itemName = PutHuge(0x0110, {'a', 'x', 0});
    const FarPtr itemText = PutHuge(0x0120, {'o', 'k', 0});
    // The variant alters the first item and leaves the second well formed, so the second item's
    // text entry shows that the loop goes on after a refused item.
    const FarPtr data = PutHuge(0x0200, DataBlock(v.type, dataName, 2,
                                                  {{v.firstNameKind, itemName, v.firstDataKind, crossing, 24},
                                                   {QORDD_NAME_KIND_NONE, {}, QORDD_DATA_KIND_TEXT, itemText, 0}},
                                                  v.dataEye)
                                            .bytes);

    // Stays null unless the variant names an eye-catcher; a null alert adds no entry and is no
    // fault.
    FarPtr alertBlock{};
    if (v.alertEye != nullptr) {
      AlertHeaderFields alert{.eye = v.alertEye};
      if (!v.emptyAlert) {
        alert.type = 1;
        alert.description = 0x1234;
        alert.subvectors = head.Put(std::vector<std::uint8_t>{4, 0x92, 0, 0, 0});
      }
      alertBlock = head.Put(AlertHeader(alert).bytes);
    }
    return head.Put(
        ProbeBlock(
            {.alert = alertBlock, .message = msg, .data = data, .error = er, .probeText = text, .productId = productId})
            .bytes);
  }

  // Empties the record first, so that the entries returned come from this probe alone. The result
  // must be 0 for malformed variants too: their faults are reported as entries in the record, not
  // through the return value.
  std::vector<Entry> Format(const Variant& v) {
    record::EmptyRecord();
    EXPECT_EQ(record::FormatProbe(Probe(v), 0xC0FFEE), 0u);
    return CurrentRecord();
  }
};

// Written as numbers rather than by the constants' names, so a constant whose value changes makes
// the tests fail. Keys 1 to 6 are the product identification; when that block is refused, a single
// 0x0901 stands in their place.
const std::vector<std::uint32_t> kHeader = {0x0118, 1, 2, 3, 4, 5, 6, 0x0008, 0x0009, 0x0101, 0x0102, 0x0104};

std::vector<std::uint32_t> Concat(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(WholeRecord, EverySectionButTheAlertInTheFixedOrder) {
  const auto e = Format(Variant{});
  // Entries follow the order in which the sections write them, not the order of their keys: the
  // optional text 0x0302 comes after both inserts 0x0305, and the data name 0x070A before the type
  // 0x0709.
  EXPECT_EQ(Keys(e), Concat({kHeader,
                             {0x0301, 0x0303, 0x0305, 0x0305, 0x0302},
                             {0x0201, 0x0202, 0x0205, 0x0204},
                             {0x0500, 0x070A, 0x0709, 0x070B, 0x0715, 0x070D}}));
  EXPECT_EQ(TextOf(e, QORDD_KEY_CONTENTS_MASK), "137");
  EXPECT_EQ(TextOf(e, QORDD_KEY_PRODUCT_TEXT_3), "DISK01");
  EXPECT_EQ(TextOf(e, QORDD_KEY_PRODUCT_CHARACTER), "D");
  EXPECT_EQ(TextOf(e, QORDD_KEY_PROBE_NUMBER), "c0ffee");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATE), "19930305");
  EXPECT_EQ(TextOf(e, QORDD_KEY_MESSAGE_NUMBER), "4711");
  EXPECT_EQ(TextOf(e, QORDD_KEY_MESSAGE_OPTIONAL_TEXT), "press retry");
  // Error numbers are written in hexadecimal, so 0x12 reads 12, while the message number above is
  // decimal.
  EXPECT_EQ(TextOf(e, QORDD_KEY_ERROR_FIRST_NUMBER), "12");
  EXPECT_EQ(TextOf(e, QORDD_KEY_ERROR_TEXT), "seek failed");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATA_FLAG), "1");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATA_NAME), "regs");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATA_TYPE), "A");
  EXPECT_EQ(TextOf(e, QORDD_KEY_ITEM_TEXT), "ok");
  std::vector<std::uint8_t> crossing = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};
  for (int i = 0; i < 16; ++i) crossing.push_back(static_cast<std::uint8_t>(0x80 + i));
  // This loop checks nothing when the record has no such entry; the key order compared above is
  // what proves that there is one.
  for (const Entry& x : e)
    if (x.key == QORDD_KEY_ITEM_BYTES) {
      EXPECT_EQ(x.data, crossing) << "item data read whole across the 64 KB boundary";
    }
  // An entry takes 8 bytes besides its data, with no padding between entries: the 24 item bytes
  // take 32. A text's data includes its NUL, so the data flag "1" takes 10.
  EXPECT_EQ(record::Record().length, [&] {
    std::size_t sum = 0;
    for (const Entry& x : e) sum += 8 + x.data.size();
    return sum;
  }());
}

TEST_F(WholeRecord, WithAnAlertEverySectionReadsInTheDocumentedOrder) {
  const auto full = Format(Variant{.alertEye = "GA"});
  EXPECT_EQ(Keys(full), Concat({kHeader,
                                {0x0301, 0x0303, 0x0305, 0x0305, 0x0302},
                                {0x0201, 0x0202, 0x0205, 0x0204},
                                {0x0406},
                                {0x0500, 0x070A, 0x0709, 0x070B, 0x0715, 0x070D}}));
  // The alert adds 8 to the mask: 0x137 becomes 0x13f. An empty alert adds a further 0x200, which
  // gives 0x33f.
  EXPECT_EQ(TextOf(full, QORDD_KEY_CONTENTS_MASK), "13f");
  const auto empty = Format(Variant{.alertEye = "GA", .emptyAlert = true});
  EXPECT_EQ(TextOf(empty, QORDD_KEY_CONTENTS_MASK), "33f");
  // The full record has 28 keys, and 28 - 7 = 21 is the index just after the header, message and
  // error keys (12 + 5 + 4). The empty alert's entry must stand there, just before the six data
  // keys.
  EXPECT_EQ(Keys(empty)[Keys(full).size() - 7], QORDD_KEY_EMPTY_ALERT);
  const auto gb = Format(Variant{.alertEye = "GB"});
  EXPECT_EQ(TextOf(gb, QORDD_KEY_ERROR_ENTRY), "7174247");
}

TEST_F(WholeRecord, EachMalformedVariantHasItsErrorEntriesInPlaceAndNothingElse) {
  const std::vector<std::uint32_t> message = {0x0301, 0x0303, 0x0305, 0x0305, 0x0302};
  const std::vector<std::uint32_t> error = {0x0201, 0x0202, 0x0205, 0x0204};
  const std::vector<std::uint32_t> data = {0x0500, 0x070A, 0x0709, 0x070B, 0x0715, 0x070D};
  // The header without 0x0118 and keys 1 to 6, so that the first case can put its error entry
  // between 0x0118 and the rest.
  const std::vector<std::uint32_t> header = {0x0008, 0x0009, 0x0101, 0x0102, 0x0104};
  struct Case {
    Variant variant;
    std::vector<std::uint32_t> keys;
    std::vector<std::string> errors;
  };
  // An error text is a three-digit code and a four-digit value, both hexadecimal. A refused
  // eye-catcher is read as a little-endian word: MX is 0x4D, 0x58, hence 301 and 584d. What was
  // written before a fault stays: ten inserts keep the message text and number but lose the
  // optional text, and data kind 2 keeps the item's name, while name kind 3 drops the whole item.
  const Case cases[] = {
      {{.name = "product PY", .productEye = "PY"},
       Concat({{0x0118, 0x0901}, header, message, error, data}),
       {"1035950"}},
      {{.name = "message MX", .messageEye = "MX"}, Concat({kHeader, {0x0901}, error, data}), {"301584d"}},
      {{.name = "ten inserts", .inserts = 10}, Concat({kHeader, {0x0301, 0x0303, 0x0901}, error, data}), {"303000a"}},
      {{.name = "error EX", .errorEye = "EX"}, Concat({kHeader, message, {0x0901}, data}), {"4015845"}},
      {{.name = "text SX", .textEye = "SX"},
       Concat({kHeader, message, {0x0201, 0x0202, 0x0901, 0x0204}, data}),
       {"4035853"}},
      {{.name = "data DX", .dataEye = "DX"}, Concat({kHeader, message, error, {0x0500, 0x0901}}), {"5015844"}},
      {{.name = "type Q", .type = 'Q'},
       Concat({kHeader, message, error, {0x0500, 0x070A, 0x0901, 0x0709, 0x070B, 0x0715, 0x070D}}),
       {"5040051"}},
      {{.name = "name kind 3", .firstNameKind = 3},
       Concat({kHeader, message, error, {0x0500, 0x070A, 0x0709, 0x0901, 0x070D}}),
       {"6a00003"}},
      {{.name = "data kind 2", .firstDataKind = 2},
       Concat({kHeader, message, error, {0x0500, 0x070A, 0x0709, 0x070B, 0x0901, 0x070D}}),
       {"6560002"}},
      {{.name = "two faults", .messageEye = "MX", .type = 'Q'},
       Concat({kHeader, {0x0901}, error, {0x0500, 0x070A, 0x0901, 0x0709, 0x070B, 0x0715, 0x070D}}),
       {"301584d", "5040051"}},
  };
  for (const Case& c : cases) {
    const auto e = Format(c.variant);
    EXPECT_EQ(Keys(e), c.keys) << c.variant.name;
    // The keys show just where an error entry stands; its text tells which fault it is. Texts are
    // gathered in record order, so the case with two faults also checks that the message's comes
    // before the data section's.
    std::vector<std::string> errors;
    for (const Entry& x : e)
      if (x.key == QORDD_KEY_ERROR_ENTRY) errors.push_back(x.Text());
    EXPECT_EQ(errors, c.errors) << c.variant.name;
  }
}

}  // namespace
