// The decoder on records the driver does not write: cut short, with an entry length
// that cannot be, or a sound record with one thing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/record_bytes.h"
#include "decode/decoder.h"

namespace {

using namespace recordbytes;

TEST(MalformedRecords, DecodeAsFarAsTheyAreSoundAndTellTheRest) {
  Bytes two = EntryBytes(0x0118, Text("2"));  // a contents mask first, as every record of the driver begins
  const Bytes second = EntryBytes(0x0009, Text("2"));
  two.insert(two.end(), second.begin(), second.end());

  {  // cut inside the second entry's data: the first whole, the second as far as it goes
    const Bytes cut(two.begin(), two.end() - 1);
    const cli::Record r = cli::DecodeRecord(cut);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_TRUE(r.entries[0].item.Sound());
    EXPECT_EQ(r.entries[1].data, Bytes{'2'});
    EXPECT_EQ(r.entries[1].item.length, second.size() - 1);
    EXPECT_FALSE(r.Sound());
  }
  {  // cut inside the second entry's header
    const Bytes cut(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(two.size() - second.size() + 5));
    const cli::Record r = cli::DecodeRecord(cut);
    EXPECT_EQ(r.entries.size(), 1u);
    ASSERT_EQ(r.anomalies.size(), 1u);
    EXPECT_NE(r.anomalies[0].find("less than an entry header"), std::string::npos);
  }
  {  // an entry length below its own header: nothing after it can be found
    Bytes bad = EntryBytes(0x0008, Text("one"));
    Bytes broken;
    Put32(broken, 7);
    Put32(broken, 0x0009);
    bad.insert(bad.end(), broken.begin(), broken.end());
    bad.insert(bad.end(), second.begin(), second.end());
    const cli::Record r = cli::DecodeRecord(bad);
    EXPECT_EQ(r.entries.size(), 2u);
    EXPECT_FALSE(r.Sound());
  }
  {  // an entry that claims far more than the record holds
    Bytes claims;
    Put32(claims, 0xFFFFFFF0);
    Put32(claims, 0x0204);
    claims.push_back(0xAA);
    const cli::Record r = cli::DecodeRecord(claims);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].data, Bytes{0xAA});
    EXPECT_FALSE(r.Sound());
  }
}

// --- records the driver never writes: each a sound record with one thing changed

// A record of exactly `size` bytes: the contents mask and a raw data item.
Bytes RecordOfSize(std::size_t size) {
  return Joined({Mask(), EntryBytes(0x0204, Bytes(size - Mask().size() - 8, 0x5A))});
}

Bytes AreaWith(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  Bytes a = WorkArea();
  std::copy(bytes.begin(), bytes.end(), a.begin() + static_cast<std::ptrdiff_t>(at));
  return a;
}

Bytes AreaOfSize(std::size_t size) {
  Bytes a = WorkArea();
  a.resize(size);
  return a;
}

void Anomalies(const cli::Item& item, std::vector<std::string>& out) {
  out.insert(out.end(), item.anomalies.begin(), item.anomalies.end());
  for (const cli::Item& c : item.children) Anomalies(c, out);
}

std::vector<std::string> Anomalies(const cli::Record& r) {
  std::vector<std::string> out = r.anomalies;
  for (const cli::Entry& e : r.entries) Anomalies(e.item, out);
  return out;
}

TEST(DriverRecords, TheRecordsTheCasesBelowChangeAreSound) {
  EXPECT_TRUE(cli::DecodeRecord(AlertRecord()).Sound());
  EXPECT_TRUE(cli::DecodeRecord(RecordOfSize(50000)).Sound());
  EXPECT_TRUE(cli::DecodeRecord(Mask()).Sound());  // the least a record holds
}

struct NeverWritten {
  const char* what;
  Bytes record;
  std::string mark;  // an anomaly that must be among those shown
};
void PrintTo(const NeverWritten& c, std::ostream* os) { *os << c.what; }

class NeverWrittenRecords : public ::testing::TestWithParam<NeverWritten> {};

TEST_P(NeverWrittenRecords, AreMarkedWhereItShowsAndAreNotSound) {
  const NeverWritten& c = GetParam();
  const cli::Record r = cli::DecodeRecord(c.record);
  EXPECT_FALSE(r.Sound());
  const std::vector<std::string> shown = Anomalies(r);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                          [&](const std::string& a) { return a.find(c.mark) != std::string::npos; }))
      << "no anomaly holds \"" << c.mark << "\"; shown: " << ::testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeverWrittenRecords,
    ::testing::Values(
        NeverWritten{"empty", Bytes{}, "no entries: every record of the driver begins with its contents mask"},
        NeverWritten{"without_a_contents_mask", EntryBytes(0x0008, Text("t")),
                     "the first entry is key 0x0008: every record of the driver begins with its contents mask"},
        NeverWritten{"contents_mask_not_first", Joined({EntryBytes(0x0008, Text("t")), Mask()}),
                     "the first entry is key 0x0008"},
        NeverWritten{"over_50000_bytes", RecordOfSize(50001),
                     "50001 bytes: longer than the driver's 50000-byte record"},
        NeverWritten{"work_area_of_9510_bytes", AlertRecord(AreaOfSize(9510)),
                     "work area of 9510 bytes, short of 9511"},
        NeverWritten{"work_area_of_9512_bytes", AlertRecord(AreaOfSize(9512)),
                     "1 bytes beyond the 9511-byte work area"},
        NeverWritten{"subvector_slot_with_another_key", AlertRecord(AreaWith(6781 + 1, {0x93})),
                     "holds key 0x93, not 0x92"},
        NeverWritten{"subvector_slot_too_short_for_a_key", AlertRecord(AreaWith(6781, {1})),
                     "holds key 0x00, not 0x92"},
        NeverWritten{"host_text_54_longer_than_its_field", AlertRecord(AreaWith(93, {0x2D, 0x01})),
                     "its length 301 exceeds the field's 300 bytes"},
        NeverWritten{"host_text_354_longer_than_its_field", AlertRecord(AreaWith(395, {134, 0})),
                     "its length 134 exceeds the field's 133 bytes"}),
    [](const ::testing::TestParamInfo<NeverWritten>& param) { return std::string(param.param.what); });

}  // namespace
