// Whole records: a probe with every section but the alert, laid out over several
// segments and a huge object, and its malformed variants, each checked by key order
// and by its error entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/block_builder.h"
#include "common/driver_machine.h"
#include "record/formatter.h"
#include "record/record_buffer.h"

namespace {

using platform::FarPtr;
using testing_support::Block;
using testing_support::CurrentRecord;
using testing_support::DriverMachine;
using testing_support::Entry;
using testing_support::Keys;
using testing_support::TextOf;

// What a variant changes in an otherwise well-formed probe.
struct Variant {
  const char* name = "well formed";
  const char* productEye = "PI";
  const char* messageEye = "MG";
  std::uint8_t inserts = 2;
  const char* errorEye = "ER";
  const char* textEye = "SS";
  const char* dataEye = "DS";
  char type = 'A';
  std::uint8_t firstNameKind = 1;
  std::uint8_t firstDataKind = 0;
  const char* alertEye = nullptr;  // no alert block
  bool emptyAlert = false;
};

class WholeRecord : public ::testing::Test {
 protected:
  DriverMachine dm;
  platform::CallerMemory head{dm.machine};     // probe block, probe text, product identification
  platform::CallerMemory messageMemory{dm.machine};  // the message block and its texts
  platform::CallerMemory errorMemory{dm.machine, {.size = 1024}};
  std::uint16_t huge = dm.machine.AllocHuge(2, 4096, {});  // the data block and its items

  void SetUp() override {
    dm.machine.SetFixedTime({.year = 1993, .month = 3, .day = 5, .hour = 9, .minute = 7, .second = 2, .hundredths = 4});
  }

  // Places bytes into the huge object's first segment at an offset of the test's choosing.
  FarPtr PutHuge(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
    auto seg = dm.machine.Bytes(huge);
    for (std::size_t i = 0; i < bytes.size(); ++i) seg[offset + i] = std::byte{bytes[i]};
    return FarPtr{offset, huge};
  }

  FarPtr Probe(const Variant& v) {
    const FarPtr productId = head.Put(Block()
                                          .Chars(v.productEye)
                                          .Chars("QORDD", 10)
                                          .Chars("0001", 5)
                                          .Chars("DISK01", 9)
                                          .Chars("LEVEL2", 9)
                                          .Chars("SYS", 9)
                                          .U8('D')
                                          .bytes);
    const FarPtr text = head.PutText("controller timed out");

    Block mg;
    mg.Chars(v.messageEye).Far(messageMemory.PutText("drive not ready")).U16(4711).Zeros(3).U8(v.inserts);
    mg.Far(messageMemory.PutText("C:")).Far(messageMemory.PutText("3"));
    mg.Zeros(4 * 7).Far(messageMemory.PutText("press retry"));
    const FarPtr msg = messageMemory.Put(mg.bytes);

    const FarPtr textBlock = errorMemory.Put(Block().Chars(v.textEye).Chars("seek failed").U8(0).bytes);
    const FarPtr counted = errorMemory.Put(Block().U16(4).U8(0xDE).U8(0xAD).U8(0).U8(0xEF).bytes);
    const FarPtr er = errorMemory.Put(Block().Chars(v.errorEye).U32(0x12).U32(0xFFFFFFFF).Far(textBlock).Far(counted).bytes);

    // Item data: raw bytes that cross from the first segment into the second.
    auto second = dm.machine.Bytes(static_cast<std::uint16_t>(huge + 8));
    for (int i = 0; i < 16; ++i) second[i] = std::byte{static_cast<std::uint8_t>(0x80 + i)};
    const FarPtr crossing = PutHuge(0xFFF8, {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77});
    const FarPtr dataName = PutHuge(0x0100, {'r', 'e', 'g', 's', 0});
    const FarPtr itemName = PutHuge(0x0110, {'a', 'x', 0});
    const FarPtr itemText = PutHuge(0x0120, {'o', 'k', 0});
    Block ds;
    ds.Chars(v.dataEye).U8(static_cast<std::uint8_t>(v.type)).Far(dataName).U16(2);
    ds.U8(v.firstNameKind).Far(itemName).U8(v.firstDataKind).Far(crossing).U32(24);
    ds.U8(0).Far({}).U8(1).Far(itemText).U32(0);
    const FarPtr data = PutHuge(0x0200, ds.bytes);

    FarPtr alertBlock{};
    if (v.alertEye != nullptr) {
      Block ga;
      ga.Chars(v.alertEye);
      if (v.emptyAlert) {
        ga.Zeros(23);
      } else {
        ga.U8(1).U16(0x1234).U8(0).Zeros(10).U8(0).Far({}).Far(head.Put(std::vector<std::uint8_t>{4, 0x92, 0, 0, 0}));
      }
      alertBlock = head.Put(ga.bytes);
    }
    Block pb;
    pb.Far(alertBlock).Far(msg).Far(data).Far(er).Far(text).Far(productId);
    return head.Put(pb.bytes);
  }

  std::vector<Entry> Format(const Variant& v) {
    record::EmptyRecord();
    EXPECT_EQ(record::FormatProbe(Probe(v), 0xC0FFEE), 0u);
    return CurrentRecord();
  }
};

const std::vector<std::uint32_t> kHeader = {0x0118, 1, 2, 3, 4, 5, 6, 0x0008, 0x0009, 0x0101, 0x0102, 0x0104};

std::vector<std::uint32_t> Concat(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(WholeRecord, EverySectionButTheAlertInTheFixedOrder) {
  const auto e = Format(Variant{});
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
  EXPECT_EQ(TextOf(e, QORDD_KEY_ERROR_FIRST_NUMBER), "12");
  EXPECT_EQ(TextOf(e, QORDD_KEY_ERROR_TEXT), "seek failed");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATA_FLAG), "1");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATA_NAME), "regs");
  EXPECT_EQ(TextOf(e, QORDD_KEY_DATA_TYPE), "A");
  EXPECT_EQ(TextOf(e, QORDD_KEY_ITEM_TEXT), "ok");
  std::vector<std::uint8_t> crossing = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};
  for (int i = 0; i < 16; ++i) crossing.push_back(static_cast<std::uint8_t>(0x80 + i));
  for (const Entry& x : e)
    if (x.key == QORDD_KEY_ITEM_BYTES) {
      EXPECT_EQ(x.data, crossing) << "item data read whole across the 64 KB boundary";
    }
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
  EXPECT_EQ(TextOf(full, QORDD_KEY_CONTENTS_MASK), "13f");
  const auto empty = Format(Variant{.alertEye = "GA", .emptyAlert = true});
  EXPECT_EQ(TextOf(empty, QORDD_KEY_CONTENTS_MASK), "33f");
  EXPECT_EQ(Keys(empty)[Keys(full).size() - 7], 0x0401u);
  const auto gb = Format(Variant{.alertEye = "GB"});
  EXPECT_EQ(TextOf(gb, QORDD_KEY_ERROR_ENTRY), "7174247");
}

TEST_F(WholeRecord, EachMalformedVariantHasItsErrorEntriesInPlaceAndNothingElse) {
  const std::vector<std::uint32_t> message = {0x0301, 0x0303, 0x0305, 0x0305, 0x0302};
  const std::vector<std::uint32_t> error = {0x0201, 0x0202, 0x0205, 0x0204};
  const std::vector<std::uint32_t> data = {0x0500, 0x070A, 0x0709, 0x070B, 0x0715, 0x070D};
  const std::vector<std::uint32_t> header = {0x0008, 0x0009, 0x0101, 0x0102, 0x0104};
  struct Case {
    Variant variant;
    std::vector<std::uint32_t> keys;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {{.name = "product PY", .productEye = "PY"}, Concat({{0x0118, 0x0901}, header, message, error, data}), {"1035950"}},
      {{.name = "message MX", .messageEye = "MX"}, Concat({kHeader, {0x0901}, error, data}), {"301584d"}},
      {{.name = "ten inserts", .inserts = 10}, Concat({kHeader, {0x0301, 0x0303, 0x0901}, error, data}), {"303000a"}},
      {{.name = "error EX", .errorEye = "EX"}, Concat({kHeader, message, {0x0901}, data}), {"4015845"}},
      {{.name = "text SX", .textEye = "SX"}, Concat({kHeader, message, {0x0201, 0x0202, 0x0901, 0x0204}, data}),
       {"4035853"}},
      {{.name = "data DX", .dataEye = "DX"}, Concat({kHeader, message, error, {0x0500, 0x0901}}), {"5015844"}},
      {{.name = "type Q", .type = 'Q'},
       Concat({kHeader, message, error, {0x0500, 0x070A, 0x0901, 0x0709, 0x070B, 0x0715, 0x070D}}), {"5040051"}},
      {{.name = "name kind 3", .firstNameKind = 3},
       Concat({kHeader, message, error, {0x0500, 0x070A, 0x0709, 0x0901, 0x070D}}), {"6a00003"}},
      {{.name = "data kind 2", .firstDataKind = 2},
       Concat({kHeader, message, error, {0x0500, 0x070A, 0x0709, 0x070B, 0x0901, 0x070D}}), {"6560002"}},
      {{.name = "two faults", .messageEye = "MX", .type = 'Q'},
       Concat({kHeader, {0x0901}, error, {0x0500, 0x070A, 0x0901, 0x0709, 0x070B, 0x0715, 0x070D}}),
       {"301584d", "5040051"}},
  };
  for (const Case& c : cases) {
    const auto e = Format(c.variant);
    EXPECT_EQ(Keys(e), c.keys) << c.variant.name;
    std::vector<std::string> errors;
    for (const Entry& x : e)
      if (x.key == QORDD_KEY_ERROR_ENTRY) errors.push_back(x.Text());
    EXPECT_EQ(errors, c.errors) << c.variant.name;
  }
}

}  // namespace
