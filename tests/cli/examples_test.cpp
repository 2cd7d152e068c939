// The examples docs/probe-files.md and examples/ show, through the qordd binary: each
// raw image gives its records entry for entry, and every probe file and scenario runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "binary_run.h"

namespace {

using namespace binrun;

// Turns an entry's hex data back into text, two digits a byte, and ends at the first zero byte, so
// a terminator and whatever follows it do not count: "3200" gives "2". The bound leaves an empty
// string empty and drops an odd last digit.
std::string TextOf(const std::string& hex) {
  std::string s;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const char c = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    if (c == 0) break;
    s += c;
  }
  return s;
}

// key and text of each entry of the record of a --json output
std::vector<std::pair<unsigned, std::string>> Entries(const nlohmann::json& j) {
  std::vector<std::pair<unsigned, std::string>> out;
  // The pairs keep the record's order and any repeated key, so comparing two lists with == also
  // checks order and count. at() throws when a member is missing, which fails the test that called
  // it.
  for (const auto& e : j.at("record").at("entries"))
    out.emplace_back(e.at("key").get<unsigned>(), TextOf(e.at("data").get<std::string>()));
  return out;
}

// --- the raw-image examples of docs/probe-files.md give exactly the records the driver formats

TEST(RawExamples, GiveExactlyTheirRecords) {
  using E = std::vector<std::pair<unsigned, std::string>>;
  // One fixed date and time is expected of all three images, so the comparison holds only while
  // the wall clock stays out of these records.
  const std::string date = "19930305", time = "09070204";
  struct Case {
    const char* file;
    E entries;
  } cases[] = {
      {"raw/no-sections.json",
       {{0x0118, "2"},
        {7, "QORDD"},
        {8, "no section blocks"},
        {9, "12ab"},
        {0x0101, date},
        {0x0102, time},
        {0x0104, "no section blocks"}}},
      {"raw/product-py.json",
       {{0x0118, "2"},
        {0x0901, "1035950"},
        {8, "product block PY"},
        {9, "0"},
        {0x0101, date},
        {0x0102, time},
        {0x0104, "product block PY"}}},
      {"raw/message-mx.json",
       {{0x0118, "32"},
        {7, "QORDD"},
        {8, "message block MX"},
        {9, "0"},
        {0x0101, date},
        {0x0102, time},
        {0x0104, "message block MX"},
        {0x0901, "301584d"}}},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd("format --json " + Example(c.file));
    EXPECT_EQ(r.exit, 0) << c.file << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("status"), 0);
    EXPECT_EQ(Entries(j), c.entries) << c.file;
  }
}

// The two masks, 0x13f and 0x33f, differ in the single bit 0x200. With the empty alert that bit is
// set, the 9519-byte entry 0x0406 is gone and 0x0401 is there with 8 bytes.
TEST(RawExamples, TheContentsMaskFollowsTheSectionPointers) {
  const Ran all = Qordd("format --json " + Example("raw/all-sections.json"));
  const Ran empty = Qordd("format --json " + Example("raw/all-sections-empty-alert.json"));
  ASSERT_EQ(all.exit, 0);
  ASSERT_EQ(empty.exit, 0);
  const auto a = nlohmann::json::parse(all.out), e = nlohmann::json::parse(empty.out);
  EXPECT_EQ(Entries(a).front(), (std::pair<unsigned, std::string>{0x0118, "13f"}));
  EXPECT_EQ(Entries(e).front(), (std::pair<unsigned, std::string>{0x0118, "33f"}));
  // A key that is not found gives JSON null, so is_null() below asserts absence, while
  // at("length") on a null would throw and fail the test.
  auto find = [](const nlohmann::json& j, unsigned key) {
    for (const auto& entry : j.at("record").at("entries"))
      if (entry.at("key") == key) return entry;
    return nlohmann::json();
  };
  EXPECT_EQ(find(a, 0x0406).at("length"), 9519);
  EXPECT_EQ(find(e, 0x0401).at("length"), 8);
  EXPECT_TRUE(find(e, 0x0406).is_null());
}

// Exit status 1 still comes with a whole JSON document: the members are present and null, and only
// the handoff answer has a value.
TEST(RawExamples, AStatusTheDriverCannotWriteIsNoStatusAndNoRecord) {
  const Ran r = Qordd("format --json " + Example("raw/readonly-status.json"));
  EXPECT_EQ(r.exit, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_TRUE(j.at("status").is_null());
  EXPECT_EQ(j.at("handoff_answer"), 5);
  EXPECT_TRUE(j.at("read").is_null());
  EXPECT_TRUE(j.at("record").is_null());
}

TEST(RawExamples, ABlockAtTheStartOfA64KbSegmentIsReadable) {
  const Ran r = Qordd("format --json " + Example("raw/data-at-segment-start.json"));
  ASSERT_EQ(r.exit, 0);
  const auto entries = Entries(nlohmann::json::parse(r.out));
  // Key and text are matched as a pair, so an entry 0x0500 with another text would not pass.
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::pair<unsigned, std::string>{0x0500, "1"}), entries.end());
}

// A smoke test: the probe files need only exit with 0, and the scenarios must also print the word
// "summary". The entries themselves are not compared here.
TEST(Examples, EveryProbeFileRunsAndEveryScenarioDelivers) {
  for (const char* file : {"probe-every-section.json", "probe-alert.json"}) {
    const Ran r = Qordd("format " + Example(file));
    EXPECT_EQ(r.exit, 0) << file << r.err;
  }
  for (const char* file : {"scenario-two-drivers.json", "default-scenario.json"}) {
    const Ran r = Qordd("run " + Example(file));
    EXPECT_EQ(r.exit, 0) << file << r.err;
    EXPECT_NE(r.out.find("summary"), std::string::npos) << file;
  }
}

}  // namespace
