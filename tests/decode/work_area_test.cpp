// The alert work area decoded field by field: the fields as the layout places them, what
// the builder never writes, and an area cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/record_bytes.h"
#include "decode/decoder.h"

namespace {

using namespace recordbytes;

// Checks that a decoded alert work area shows its fields where the layout puts them, reports bytes
// that do not belong there, and claims no bytes past its end. The tests take an area from
// WorkArea(), leave it alone, spoil a few bytes or cut it, then decode it into a tree of items.
// Find searches one level of that tree, so nested lists are reached by calling it again on an
// item's children. Its result points into the caller's vector, and is null when no name matches.
const cli::Item* Find(const std::vector<cli::Item>& items, const std::string& name) {
  for (const cli::Item& i : items)
    if (i.name == name) return &i;
  return nullptr;
}

TEST(WorkArea, FieldsDecodeByTheLayout) {
  std::vector<std::string> anomalies;
  const Bytes area = WorkArea();
  // The base of 100 goes into the item offsets: own_address, at the area's first byte, must report
  // 100 + 0.
  const auto items = cli::DecodeWorkArea(area, 100, anomalies);
  EXPECT_TRUE(anomalies.empty());
  for (const cli::Item& i : items)
    EXPECT_TRUE(i.Sound()) << i.name << ": " << (i.anomalies.empty() ? "" : i.anomalies[0]);
  ASSERT_NE(Find(items, "own_address"), nullptr);
  EXPECT_EQ(Find(items, "own_address")->shown, "0028:c460");
  EXPECT_EQ(Find(items, "own_address")->offset, 100u);
  EXPECT_EQ(Find(items, "description_code")->shown, "0x2100");
  EXPECT_EQ(Find(items, "probable_causes")->shown, "0x1001, 0x2010");
  EXPECT_EQ(*Find(items, "alert_type")->within, 530u);

  const cli::Item* user = Find(items, "user_causes");
  ASSERT_NE(user, nullptr);
  const cli::Item* first = Find(user->children, "first_list");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->children.size(), 1u);
  const cli::Item& point = first->children[0];
  EXPECT_EQ(point.shown, "0xb123");
  EXPECT_EQ(point.note, "takes 1 qualifier");
  ASSERT_EQ(point.children.size(), 1u);
  EXPECT_EQ(Find(point.children[0].children, "data")->shown, "\"ABC\"");
  EXPECT_EQ(Find(items, "install_causes")->shown, "all zero");

  const cli::Item* data = Find(items, "subvector_data");
  ASSERT_EQ(data->children.size(), 2u);
  EXPECT_EQ(data->children[1].shown, "key 0x31, length 4");
  const cli::Item* others = Find(items, "other_subvectors");
  ASSERT_EQ(others->children.size(), 1u);
  // Counted from the start of the area, without the base: the subvector data begins at 4936, and
  // 4936 + 7 = 4943, the two positions the note gives.
  EXPECT_EQ(others->children[0].value["at"], 4943);
  EXPECT_EQ(others->children[0].note, "work area +4943, subvector data +7: key 0x31, length 4");
  EXPECT_NE(Find(items, "slot_92")->note.find("earlier, longer"), std::string::npos);
  EXPECT_EQ(Find(items, "cause_kinds")->note, "user causes");
}

TEST(WorkArea, WhatTheBuilderNeverWritesIsReported) {
  Bytes area = WorkArea();
  area[5502] = 1;                     // reserved
  area[4] = 2;                        // the constant
  area[5438 + 4] = 0x7F;              // an other-list entry beyond the count
  // With both bytes cleared the position reads 0 in either byte order, below the 4936 where the
  // subvector data starts.
  area[5438] = 0x00, area[5439] = 0;  // the listed entry now points before the subvector data
  std::vector<std::string> anomalies;
  const auto items = cli::DecodeWorkArea(area, 0, anomalies);
  EXPECT_FALSE(Find(items, "reserved_5502")->Sound());
  EXPECT_FALSE(Find(items, "one")->Sound());
  const cli::Item* others = Find(items, "other_subvectors");
  // The list has one anomaly of its own, while the entry pointing outside the data is marked
  // unsound on its own child item.
  EXPECT_EQ(others->anomalies.size(), 1u);
  EXPECT_FALSE(others->children[0].Sound());
}

TEST(WorkArea, ACutShortAreaDecodesUpToItsEndAndNoFurther) {
  const Bytes whole = WorkArea();
  for (std::size_t size : {0u, 3u, 545u, 600u, 4936u, 9510u}) {
    const Bytes area(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    std::vector<std::string> anomalies;
    const auto items = cli::DecodeWorkArea(area, 0, anomalies);
    // Decoding with base 0 makes item offsets positions in the area, so the furthest end compares
    // directly with the size.
    std::size_t end = 0;
    for (const cli::Item& i : items) end = std::max(end, i.offset + i.length);
    EXPECT_LE(end, size) << size;
    // The cut must show somewhere, in the general list or on an item. With no items all_of is
    // true, so the general list must then hold something.
    EXPECT_FALSE(anomalies.empty() &&
                 std::all_of(items.begin(), items.end(), [](const cli::Item& i) { return i.Sound(); }))
        << size;
  }
  // In a record: the entry's data is the area, and the record tells it is short of 9511.
  const Bytes record = EntryBytes(0x0406, Bytes(whole.begin(), whole.begin() + 600));
  EXPECT_FALSE(cli::DecodeRecord(record).Sound());
}

}  // namespace
