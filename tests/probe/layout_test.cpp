// The structured form laid out into segments: blocks where the driver reads them,
// and far pointers between them.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

#include "probe/json_input.h"
#include "probe/structured_probe.h"
#include "qordd/qordd.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays a JSON probe out into segments, gives them made-up selectors, and walks the bytes by far
// pointer as a 16-bit reader would. LayOut fills a Laid, and each test starts at Block() and goes
// on through Follow, comparing fields at the offsets the C structures give. The tests cover
// pointers and fields, an alert block left empty, cause records with qualifiers, and data too big
// for one segment. segments and selectors run in parallel: the same index means the same segment
// in both.
struct Laid {
  std::vector<Bytes> segments;
  std::vector<std::uint16_t> selectors;
  cli::ProbeLayout layout;

  const std::uint8_t* At(std::uint16_t selector, std::uint16_t offset) const {
    for (std::size_t i = 0; i < selectors.size(); ++i)
      if (selectors[i] == selector) return segments[i].data() + offset;
    // A null far pointer ends here too: its selector is 0, and LayOut hands out none below 0x0100,
    // so following one fails the test.
    throw std::out_of_range("no segment " + std::to_string(selector));
  }
  // The far pointer stored at p, followed.
  const std::uint8_t* Follow(const std::uint8_t* p) const {
    // Offset first, then selector, each low byte first: 10 00 08 01 is 0108:0010.
    return At(static_cast<std::uint16_t>(p[2] | p[3] << 8), static_cast<std::uint16_t>(p[0] | p[1] << 8));
  }
  // probeBlock.segment is an index into the segments, not a selector, so it is turned into one
  // first.
  const std::uint8_t* Block() const { return At(selectors[layout.probeBlock.segment], layout.probeBlock.offset); }
};

Laid LayOut(const std::string& json) {
  const nlohmann::json j = cli::ParseJson(json);
  Laid l;
  l.layout = cli::ParseStructuredProbe(cli::Node(j, ""));
  for (std::size_t i = 0; i < l.layout.segments.size(); ++i)
    l.selectors.push_back(static_cast<std::uint16_t>(0x0100 + 8 * i));
  // Every selector is chosen before this call, since a pointer may lead into a later segment than
  // the one holding it.
  l.segments = l.layout.Resolve(l.selectors);
  return l;
}

TEST(Layout, BlocksLieWhereTheProbeBlocksPointersSay) {
  const Laid l = LayOut(R"({"text": "t", "product": {"texts": ["A", "BB", "", "", "E"], "character": "Z"},
                            "message": {"text": "m", "number": 513, "inserts": [null, "i"]}})");
  const std::uint8_t* block = l.Block();
  EXPECT_STREQ(reinterpret_cast<const char*>(l.Follow(block + offsetof(qordd_probe_block, probe_text))), "t");
  const std::uint8_t* product = l.Follow(block + offsetof(qordd_probe_block, product_id));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(product), 2), "PI");
  // The empty third and fourth texts still have their fields, so "E" is looked for in text_5 and
  // not right after "BB".
  EXPECT_STREQ(reinterpret_cast<const char*>(product + offsetof(qordd_product_id_long, text_2)), "BB");
  EXPECT_STREQ(reinterpret_cast<const char*>(product + offsetof(qordd_product_id_long, text_5)), "E");
  EXPECT_EQ(product[offsetof(qordd_product_id_long, character)], 'Z');
  const std::uint8_t* message = l.Follow(block + offsetof(qordd_probe_block, message));
  const std::size_t number = offsetof(qordd_message_block, number), inserts = offsetof(qordd_message_block, inserts);
  // 513 is 0x0201, stored as 01 02; its two bytes differ, so swapped bytes would read as 258 and
  // fail.
  EXPECT_EQ(message[number] | message[number + 1] << 8, 513);
  EXPECT_EQ(message[offsetof(qordd_message_block, insert_count)], 2);
  EXPECT_EQ(Bytes(message + inserts, message + inserts + 4), Bytes(4, 0));  // a null insert
  // The null insert keeps its place and is counted, so "i" hangs from the second pointer.
  EXPECT_STREQ(reinterpret_cast<const char*>(l.Follow(message + inserts + sizeof(qordd_far_ptr))), "i");
  for (std::size_t slot :
       {offsetof(qordd_probe_block, alert), offsetof(qordd_probe_block, data), offsetof(qordd_probe_block, error)})
    EXPECT_EQ(Bytes(block + slot, block + slot + 4), Bytes(4, 0)) << slot;
}

TEST(Layout, AGaBlockWithNothingElseIsTheEmptyAlertBlock) {
  const Laid l = LayOut(R"({"text": "t", "product": {"text": "P"}, "alert": {"form": "GA"}})");
  const std::uint8_t* alert = l.Follow(l.Block() + offsetof(qordd_probe_block, alert));
  Bytes expected = {'G', 'A'};
  expected.resize(sizeof(qordd_alert_header), 0);
  EXPECT_EQ(Bytes(alert, alert + sizeof(qordd_alert_header)), expected);
}

TEST(Layout, CauseRecordsAndQualifiersAsTheBuilderReadsThem) {
  const Laid l = LayOut(R"({"text": "t", "product": {"text": "P"},
     "alert": {"form": "GA", "description": "0x1234", "causes": [
       {"kind": "install", "first": ["0xB123"], "qualifiers": [{"id": 9, "bytes": "01 02 03"}]}]}})");
  const std::uint8_t* alert = l.Follow(l.Block() + offsetof(qordd_probe_block, alert));
  const std::size_t description = offsetof(qordd_alert_header, description);
  EXPECT_EQ(alert[description], 0x34);  // host order in the block
  EXPECT_EQ(alert[description + 1], 0x12);
  EXPECT_EQ(alert[offsetof(qordd_alert_header, cause_record_count)], 1);
  // Followed twice: cause_records leads to an array of far pointers, and the first of those leads
  // to the record.
  const std::uint8_t* record = l.Follow(l.Follow(alert + offsetof(qordd_alert_header, cause_records)));
  EXPECT_EQ(record[offsetof(qordd_cause_record, kind)], QORDD_CAUSE_INSTALL);
  EXPECT_EQ(record[offsetof(qordd_cause_record, first_count)], 1);
  EXPECT_EQ(record[offsetof(qordd_cause_record, first)], 0xB1);  // high byte first in a cause record
  EXPECT_EQ(record[offsetof(qordd_cause_record, first) + 1], 0x23);
  EXPECT_EQ(record[offsetof(qordd_cause_record, qualifier_count)], 1);
  const std::uint8_t* qualifier = l.Follow(record + offsetof(qordd_cause_record, qualifiers));
  EXPECT_EQ(qualifier[offsetof(qordd_qualifier_record, id)], 9);
  EXPECT_EQ(qualifier[offsetof(qordd_qualifier_record, type)], QORDD_QUALIFIER_BYTES);
  const std::uint8_t* data = l.Follow(qualifier + offsetof(qordd_qualifier_record, data));
  // The data begins with its own length: 3, then the three bytes given.
  EXPECT_EQ(Bytes(data, data + 4), (Bytes{3, 1, 2, 3}));
  // The builder reads qualifier data only where 45 bytes can be read.
  const std::size_t segment = l.layout.segments.size() - 1;
  // Holds only while the qualifier data lies in the last segment, whose start is subtracted here.
  const std::size_t offset = static_cast<std::size_t>(data - l.segments[segment].data());
  EXPECT_GE(l.segments[segment].size() - offset, std::size_t{QORDD_QUALIFIER_DATA_REACH});
}

TEST(Layout, BlocksThatDoNotFitOneSegmentGoOnInTheNext) {
  // 80000 hex digits make 40000 bytes. One such item fits the 64 KB that a 16-bit offset reaches;
  // two, at 80000 bytes, do not.
  const std::string big(2 * 40000, '0');
  const Laid l = LayOut(R"({"text": "t", "product": {"text": "P"}, "data": {"items": [{"bytes": ")" +
                        big.substr(0, 80000) + R"("}, {"bytes": ")" + big.substr(0, 80000) + R"("}]}})");
  ASSERT_EQ(l.layout.segments.size(), 2u);
  const std::uint8_t* data = l.Follow(l.Block() + offsetof(qordd_probe_block, data));
  // Steps over the first item to the selector half of the second item's data pointer. LayOut gives
  // segment 1 the selector 0x0100 + 8.
  const std::size_t second = QORDD_DATA_BLOCK_ITEMS + sizeof(qordd_data_item) + offsetof(qordd_data_item, data) +
                             offsetof(qordd_far_ptr, selector);
  EXPECT_EQ(data[second] | data[second + 1] << 8, 0x0108);  // the second item's data is in the next segment
}

}  // namespace
