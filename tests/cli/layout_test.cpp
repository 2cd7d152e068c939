// The structured form laid out into segments: blocks where the driver reads them,
// and far pointers between them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/input.h"
#include "cli/structured_probe.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Laid {
  std::vector<Bytes> segments;
  std::vector<std::uint16_t> selectors;
  cli::ProbeLayout layout;

  const std::uint8_t* At(std::uint16_t selector, std::uint16_t offset) const {
    for (std::size_t i = 0; i < selectors.size(); ++i)
      if (selectors[i] == selector) return segments[i].data() + offset;
    throw std::out_of_range("no segment " + std::to_string(selector));
  }
  // The far pointer stored at p, followed.
  const std::uint8_t* Follow(const std::uint8_t* p) const {
    return At(static_cast<std::uint16_t>(p[2] | p[3] << 8), static_cast<std::uint16_t>(p[0] | p[1] << 8));
  }
  const std::uint8_t* Block() const { return At(selectors[layout.probeBlock.segment], layout.probeBlock.offset); }
};

Laid LayOut(const std::string& json) {
  const nlohmann::json j = cli::ParseJson(json);
  Laid l;
  l.layout = cli::ParseStructuredProbe(cli::Node(j, ""));
  for (std::size_t i = 0; i < l.layout.segments.size(); ++i) l.selectors.push_back(static_cast<std::uint16_t>(0x0100 + 8 * i));
  l.segments = l.layout.Resolve(l.selectors);
  return l;
}

TEST(Layout, BlocksLieWhereTheProbeBlocksPointersSay) {
  const Laid l = LayOut(R"({"text": "t", "product": {"texts": ["A", "BB", "", "", "E"], "character": "Z"},
                            "message": {"text": "m", "number": 513, "inserts": [null, "i"]}})");
  const std::uint8_t* block = l.Block();
  EXPECT_STREQ(reinterpret_cast<const char*>(l.Follow(block + 16)), "t");
  const std::uint8_t* product = l.Follow(block + 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(product), 2), "PI");
  EXPECT_STREQ(reinterpret_cast<const char*>(product + 12), "BB");
  EXPECT_STREQ(reinterpret_cast<const char*>(product + 35), "E");
  EXPECT_EQ(product[44], 'Z');
  const std::uint8_t* message = l.Follow(block + 4);
  EXPECT_EQ(message[6] | message[7] << 8, 513);
  EXPECT_EQ(message[11], 2);
  EXPECT_EQ(Bytes(message + 12, message + 16), Bytes(4, 0));  // a null insert
  EXPECT_STREQ(reinterpret_cast<const char*>(l.Follow(message + 16)), "i");
  for (int slot : {0, 8, 12}) EXPECT_EQ(Bytes(block + slot, block + slot + 4), Bytes(4, 0)) << slot;
}

TEST(Layout, AGaBlockWithNothingElseIsTheEmptyAlertBlock) {
  const Laid l = LayOut(R"({"text": "t", "product": {"text": "P"}, "alert": {"form": "GA"}})");
  const std::uint8_t* alert = l.Follow(l.Block());
  Bytes expected = {'G', 'A'};
  expected.resize(25, 0);
  EXPECT_EQ(Bytes(alert, alert + 25), expected);
}

TEST(Layout, CauseRecordsAndQualifiersAsTheBuilderReadsThem) {
  const Laid l = LayOut(R"({"text": "t", "product": {"text": "P"},
     "alert": {"form": "GA", "description": "0x1234", "causes": [
       {"kind": "install", "first": ["0xB123"], "qualifiers": [{"id": 9, "bytes": "01 02 03"}]}]}})");
  const std::uint8_t* alert = l.Follow(l.Block());
  EXPECT_EQ(alert[3], 0x34);  // host order in the block
  EXPECT_EQ(alert[4], 0x12);
  EXPECT_EQ(alert[16], 1);
  const std::uint8_t* record = l.Follow(l.Follow(alert + 17));
  EXPECT_EQ(record[0], 2);
  EXPECT_EQ(record[1], 1);
  EXPECT_EQ(record[2], 0xB1);  // high byte first in a cause record
  EXPECT_EQ(record[3], 0x23);
  EXPECT_EQ(record[23], 1);
  const std::uint8_t* qualifier = l.Follow(record + 24);
  EXPECT_EQ(qualifier[0], 9);
  EXPECT_EQ(qualifier[1], 0);
  const std::uint8_t* data = l.Follow(qualifier + 2);
  EXPECT_EQ(Bytes(data, data + 4), (Bytes{3, 1, 2, 3}));
  // The builder reads qualifier data only where 45 bytes can be read.
  const std::size_t segment = l.layout.segments.size() - 1;
  const std::size_t offset = static_cast<std::size_t>(data - l.segments[segment].data());
  EXPECT_GE(l.segments[segment].size() - offset, 45u);
}

TEST(Layout, BlocksThatDoNotFitOneSegmentGoOnInTheNext) {
  const std::string big(2 * 40000, '0');
  const Laid l = LayOut(R"({"text": "t", "product": {"text": "P"}, "data": {"items": [{"bytes": ")" + big.substr(0, 80000) +
                        R"("}, {"bytes": ")" + big.substr(0, 80000) + R"("}]}})");
  ASSERT_EQ(l.layout.segments.size(), 2u);
  const std::uint8_t* data = l.Follow(l.Block() + 8);
  EXPECT_EQ(data[9 + 14 + 6 + 2] | data[9 + 14 + 6 + 3] << 8, 0x0108);  // the second item's data is in the next segment
}

}  // namespace
