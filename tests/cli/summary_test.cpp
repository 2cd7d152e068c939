// `qordd decode --summary` through the binary: the counts of records made byte by byte,
// in JSON and as the text people read.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "common/case_name.h"
#include "log_tool.h"

namespace {

using namespace logtool;
using Counts = std::map<unsigned, unsigned>;

std::vector<std::string> Times(std::size_t n, const std::string& record) { return std::vector(n, record); }

struct SummaryCase {
  const char* what;
  std::string input;
  std::string flags = {};
  bool piped = false;  // through a pipe, not as a file
  int exit = 0;
  unsigned records = 0;
  std::uint64_t recordBytes = 0;
  Counts keys = {}, codes = {}, types = {}, descriptions = {};
  unsigned anomalies = 0;
  unsigned listed = 0;  // anomalies listed with their place
  bool cut = false;
  bool sound = true;  // what the JSON says; the exit status says more (records missing)
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.what; }

// The alert record's entries, and `more` beside them.
Counts AlertKeys(Counts more) {
  for (unsigned key : {0x0007u, 0x0008u, 0x0009u, 0x0101u, 0x0102u, 0x0104u, 0x0118u, 0x0406u}) ++more[key];
  return more;
}

const std::string kAlert = AlertRecord();

const SummaryCase kCases[] = {
    {.what = "a log of each kind of record",
     .input = Log({kAlert, ErrorRecord(), ErrorRecord(), EmptyAlertRecord()}),
     .records = 4,
     .recordBytes = kAlert.size() + 2 * ErrorRecord().size() + EmptyAlertRecord().size(),
     .keys = AlertKeys({{0x0118, 3}, {0x0901, 4}, {0x0401, 1}}),
     .codes = {{0x0301, 2}, {0x0504, 2}},
     .types = {{0x02, 1}},
     .descriptions = {{0x3100, 1}}},
    {.what = "a record file is one record",
     .input = kAlert,
     .records = 1,
     .recordBytes = kAlert.size(),
     .keys = AlertKeys({}),
     .types = {{0x02, 1}},
     .descriptions = {{0x3100, 1}}},
    {.what = "a log through a pipe, read once",
     .input = Log({ErrorRecord(), kAlert}),
     .piped = true,
     .records = 2,
     .recordBytes = ErrorRecord().size() + kAlert.size(),
     .keys = AlertKeys({{0x0118, 1}, {0x0901, 2}}),
     .codes = {{0x0301, 1}, {0x0504, 1}},
     .types = {{0x02, 1}},
     .descriptions = {{0x3100, 1}}},
    {.what = "a code that is none of the formatter's is counted and is an anomaly",
     .input = Log({UnknownCodeRecord()}),
     .exit = 1,
     .records = 1,
     .recordBytes = UnknownCodeRecord().size(),
     .keys = {{0x0118, 1}, {0x0901, 1}},
     .codes = {{0x9999, 1}},
     .anomalies = 1,
     .listed = 1,
     .sound = false},
    {.what = "anomalies beyond the first five are counted, not listed",
     .input = Log(Times(7, UnknownCodeRecord())),
     .exit = 1,
     .records = 7,
     .recordBytes = 7 * UnknownCodeRecord().size(),
     .keys = {{0x0118, 7}, {0x0901, 7}},
     .codes = {{0x9999, 7}},
     .anomalies = 7,
     .listed = 5,
     .sound = false},
    {.what = "a log cut inside a record counts the whole ones before it",
     .input = Log({ErrorRecord(), kAlert}).substr(0, Log({ErrorRecord(), kAlert}).size() - 100),
     .exit = 1,
     .records = 1,
     .recordBytes = ErrorRecord().size(),
     .keys = {{0x0118, 1}, {0x0901, 2}},
     .codes = {{0x0301, 1}, {0x0504, 1}},
     .cut = true,
     .sound = false},
    {.what = "a length no record can have ends the log where it stands",
     .input = Log({ErrorRecord()}) + Word32(70000) + std::string(300, 'x'),
     .exit = 1,
     .records = 1,
     .recordBytes = ErrorRecord().size(),
     .keys = {{0x0118, 1}, {0x0901, 2}},
     .codes = {{0x0301, 1}, {0x0504, 1}},
     .cut = true,
     .sound = false},
    {.what = "a log of no records", .input = LogHeader()},
    {.what = "the filters keep what is counted",
     .input = Log({kAlert, ErrorRecord(), ErrorRecord(), EmptyAlertRecord()}),
     .flags = "--record 2- --key 0x0901",
     .records = 2,
     .recordBytes = 2 * ErrorRecord().size(),
     .keys = {{0x0901, 4}},
     .codes = {{0x0301, 2}, {0x0504, 2}}},
    {.what = "a cut after the records selected leaves them sound",
     .input = Log({ErrorRecord(), kAlert}).substr(0, Log({ErrorRecord(), kAlert}).size() - 100),
     .flags = "--record 1",
     .records = 1,
     .recordBytes = ErrorRecord().size(),
     .keys = {{0x0118, 1}, {0x0901, 2}},
     .codes = {{0x0301, 1}, {0x0504, 1}},
     .cut = true},
    {.what = "records asked for beyond the log", .input = Log({ErrorRecord()}), .flags = "--record 3", .exit = 1},
};

Counts CountsOf(const nlohmann::json& rows, const char* code) {
  Counts out;
  for (const auto& r : rows) out[r.at(code).get<unsigned>()] = r.at("count").get<unsigned>();
  return out;
}

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, CountWhatTheInputHolds) {
  const SummaryCase& c = GetParam();
  const fs::path file = Write("input", c.input);
  const std::string command = "decode --summary --json " + c.flags + " ";
  const Ran r = c.piped ? Qordd(command + "/dev/stdin", file.string()) : Qordd(command + file.string());
  ASSERT_EQ(r.exit, c.exit) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("schema_version"), 1);
  EXPECT_EQ(j.at("form"), "summary");
  EXPECT_EQ(j.at("input"), c.input.starts_with("QORDDLOG") ? "log" : "record");
  EXPECT_EQ(j.at("records"), c.records);
  EXPECT_EQ(j.at("record_bytes"), c.recordBytes);
  EXPECT_EQ(j.at("file_bytes"), c.input.size());
  EXPECT_EQ(CountsOf(j.at("entries"), "key"), c.keys);
  EXPECT_EQ(CountsOf(j.at("error_codes"), "code"), c.codes);
  EXPECT_EQ(CountsOf(j.at("alerts").at("types"), "type"), c.types);
  EXPECT_EQ(CountsOf(j.at("alerts").at("descriptions"), "code"), c.descriptions);
  EXPECT_EQ(j.at("alerts").at("empty"), c.keys.contains(0x0401) ? c.keys.at(0x0401) : 0);
  EXPECT_EQ(j.at("anomalies").at("count"), c.anomalies);
  EXPECT_EQ(j.at("anomalies").at("first").size(), c.listed);
  EXPECT_EQ(j.at("cut_short").is_string(), c.cut);
  EXPECT_EQ(j.at("sound"), c.sound);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Summaries, ::testing::ValuesIn(kCases), casename::ByWhat());

TEST(Summary, FilteredSaysHowManyRecordsThereAreOfThoseCounted) {
  const fs::path log = Write("run.log", Log({kAlert, ErrorRecord(), ErrorRecord(), EmptyAlertRecord()}));
  const fs::path record = Write("alert.bin", kAlert);
  const struct {
    std::string args, line;
  } cases[] = {
      {log.string(), "  records    4 whole\n"},
      {"--record 2- " + log.string(), "  records    3 of 4 whole, kept by the filters\n"},
      {"--key 0x0401 " + log.string(), "  records    1 of 4 whole, kept by the filters\n"},
      {"--record 7- " + log.string(), "  records    0 of 4 whole, kept by the filters\n"},
      {"--key 0x0901 " + record.string(), "  records    0 of 1, kept by the filters\n"},
  };
  for (const auto& c : cases) {
    const Ran r = Qordd("decode --summary " + c.args);
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(Summary, TellsPeopleEachCountWithItsNameAndMeaning) {
  const fs::path log = Write("run.log", Log({kAlert, ErrorRecord(), UnknownCodeRecord(), EmptyAlertRecord()}));
  const Ran r = Qordd("decode --summary " + log.string());
  EXPECT_EQ(r.exit, 1);
  const std::string expected = "summary of " + log.string() + R"(: record log, version 1
  records    4 whole
  bytes      9746 in the records, 9774 in the log
  cut short  no
  alerts     1 work area (0x0406), 1 empty alert block (0x0401)
  anomalies  1 in 1 record

  key     entry              count
  0x0007  product id             1
  0x0008  probe text             1
  0x0009  probe number           1
  0x0101  date                   1
  0x0102  time                   1
  0x0104  probe text again       1
  0x0118  contents mask          4
  0x0401  empty alert block      1
  0x0406  alert work area        1
  0x0901  error entry            3

  error code  meaning                                                    count
  0x0301      message block: eye-catcher not MG; section abandoned           1
  0x0504      data block: type letter not A, R or C; the type becomes C      1
  0x9999      not an error code                                              1

  alert type  meaning    count
  0x02        temporary      1

  alert description  class           count
  0x3100             communications      1

anomalies
  record 3, offset 18, 0x0901 error entry > code: !! 0x9999 is not an error code
)";
  EXPECT_EQ(r.out, expected);
}

// A record of `n` entries of keys of its own, from `first` on, header alone each.
std::string NewKeys(unsigned first, unsigned n) {
  std::string r;
  for (unsigned i = 0; i < n; ++i) r += Entry(first + i, "");
  return r;
}

// Each table counts its first 1000 distinct values apart, the rest together; the
// alerts are counted whether their key is among those 1000 or not.
TEST(Summary, KeysPastTheFirstThousandAreCountedTogether) {
  const std::string log = Log({NewKeys(0x10000, 700), NewKeys(0x20000, 700), kAlert, NewKeys(0x20000 + 600, 100)});
  const Ran r = Qordd("decode --summary --json " + Write("keys.log", log).string());
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.at("entries").size(), 1000u);
  EXPECT_EQ(j.at("entries").back().at("key"), 0x20000 + 299);
  const auto& other = j.at("entries_other");
  // 400 keys of the second record and the alert record's 8, then 100 of those 400 again.
  EXPECT_EQ(other.at("count"), 400 + 8 + 100);
  EXPECT_NEAR(other.at("distinct_about").get<double>(), 408, 408 * 0.05);
  EXPECT_EQ(j.at("alerts").at("work_areas"), 1);
  EXPECT_EQ(j.at("alerts").at("descriptions").size(), 1u);
  EXPECT_TRUE(j.at("error_codes_other").is_null());
  EXPECT_TRUE(j.at("alerts").at("types_other").is_null());

  const Ran text = Qordd("decode --summary " + Write("keys.log", log).string());
  const std::string row = "  other    about " + other.at("distinct_about").dump() + " more keys, past the first 1000";
  EXPECT_NE(text.out.find(row), std::string::npos) << text.out.substr(0, 2000);
  EXPECT_NE(text.out.find("1 work area (0x0406)"), std::string::npos);
}

TEST(Summary, OfALogOfAVersionItDoesNotReadIsUnusableInput) {
  std::string log = LogHeader();
  log[8] = 2;
  const fs::path file = Write("v2.log", log);
  const Ran r = Qordd("decode --summary " + file.string());
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qordd: " + file.string() + ": a record log of version 2; this tool reads version 1\n");
}

}  // namespace
