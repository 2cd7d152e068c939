// `decode --diagnostics` through the real binary: each probe's alert is formatted by
// the driver, its record written out and decoded again, and what the builder did is
// read back from the record alone. Every diagnostic the read-back names, the builder
// really reported: `format --diagnostics` lists both side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "log_tool.h"

namespace {

using logtool::Qordd;
using logtool::Ran;
using logtool::Scratch;
using logtool::Write;

struct BuildCase {
  const char* what;
  std::string alert;  // the probe file's "alert" member
  std::string line;   // a line `decode --diagnostics` shows
};
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.what; }

class ReadBack : public ::testing::TestWithParam<BuildCase> {};

std::string Probe(const std::string& alert) {
  return R"({"clock": "1993-03-05T09:07:02.04", "text": "t", "product": {"text": "P"}, "alert": )" + alert + "}";
}

std::string SixteenOthers() {
  std::string s;
  for (int i = 0; i < 17; ++i) s += std::string(i ? ", " : "") + R"({"key": "0x31", "data": "c1"})";
  return s;
}

TEST_P(ReadBack, TellsWhatTheBuilderDidFromTheRecordAlone) {
  const BuildCase& c = GetParam();
  const auto probe = Write("probe.json", Probe(c.alert));
  const auto record = Scratch() / "record.bin";
  const Ran formatted = Qordd("format --output " + record.string() + " " + probe.string());
  ASSERT_NE(formatted.out.find("0x0406 alert work area"), std::string::npos) << formatted.out << formatted.err;

  const Ran decoded = Qordd("decode --diagnostics " + record.string());
  EXPECT_EQ(decoded.exit, formatted.exit);  // the record's verdict, not the read-back's
  EXPECT_NE(decoded.out.find("\nalert build, read back from the work area at record offset "), std::string::npos)
      << decoded.out;
  EXPECT_NE(decoded.out.find("\n  " + c.line + "\n"), std::string::npos) << decoded.out;

  // Every code the read-back shows is one the builder reported.
  const auto j = nlohmann::json::parse(Qordd("format --json --diagnostics " + probe.string()).out);
  for (const auto& step : j.at("record").at("alert_build")) {
    if (step.at("code").is_null()) continue;
    const auto& real = j.at("diagnostics");
    EXPECT_TRUE(std::any_of(real.begin(), real.end(), [&](const auto& d) { return d.at("code") == step.at("code"); }))
        << step.at("text") << " names a code the builder did not report";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBack,
    ::testing::Values(
        BuildCase{"type_replaced",
                  R"({"form": "GA", "type": 1, "subvectors": [{"key": "0x92", "data": "00 00 03 12 34"}]})",
                  "alert type 0x03 (performance): the 0x92 subvector's, which replaces the block's"},
        BuildCase{
            "description_replaced",
            R"({"form": "GA", "description": "0x3100", "subvectors": [{"key": "0x92", "data": "00 00 03 12 34"}]})",
            "description code 0x1234 (hardware): the 0x92 subvector's, which replaces the block's"},
        BuildCase{"type_0_in_the_subvector",
                  R"({"form": "GA", "type": 0, "subvectors": [{"key": "0x92", "data": "00 00 00 00 00"}]})",
                  "alert type 0x01 (permanent): the block's, or the default when the block gave 0 (the 0x92 "
                  "subvector's is 0)"},
        BuildCase{"description_default", R"({"form": "GA", "type": 2})",
                  "description code 0x2100 (software): the block's, or the default when the block gave 0"},
        BuildCase{
            "probable_causes_from_0x93",
            R"({"form": "GA", "probable_causes": ["0x1001"], "subvectors": [{"key": "0x93", "data": "20 10 30 01"}]})",
            "probable causes 0x2010, 0x3001: the 0x93 subvector's, which replace the block's"},
        BuildCase{"probable_causes_none_in_0x93", R"({"form": "GA", "subvectors": [{"key": "0x93", "data": ""}]})",
                  "probable cause 0x1001: the default, since the 0x93 subvector holds no code point"},
        BuildCase{"no_causes", R"({"form": "GA", "type": 2})",
                  "no cause records given (or more than 3 declared: 0x0719): the failure causes get the defaults "
                  "0x0010 and 0xe130"},
        BuildCase{"no_causes_but_0x96", R"({"form": "GA", "subvectors": [{"key": "0x96", "data": "04 01 00 10"}]})",
                  "no cause records given (or more than 3 declared: 0x0719); a 0x96 subvector was met, so the "
                  "failure causes get no default"},
        BuildCase{"in_block", R"({"form": "IN"})", "an IN block (block flag 0x49): it brings no cause records"},
        BuildCase{"other_subvector", R"({"form": "GA", "subvectors": [{"key": "0x31", "data": "c4 c1 e3 c1"}]})",
                  "subvector 0x31 (self-defining text message) at data +0: it has no slot, listed as other 0"},
        BuildCase{"other_list_full", R"({"form": "GA", "subvectors": [)" + SixteenOthers() + "]}",
                  "subvector 0x31 (self-defining text message) at data +48: it has no slot and the other-subvector "
                  "list is full: not listed [0x0700 value 0x0030]"},
        BuildCase{"slot_replaced",
                  R"({"form": "GA", "subvectors": [{"key": "0x10", "data": "00"}, {"key": "0x10", "data": "01"}]})",
                  "subvector 0x10 (product set ID) at data +0: filed in its slot; a later one of its key replaces it"},
        BuildCase{"user_cause_default", R"({"form": "GA", "causes": [{"kind": "user", "second": ["0x0200"]}]})",
                  "user causes: cause 0x0071 is the default an empty list gets"},
        BuildCase{"qualifier_slots", R"({"form": "GA", "causes": [{"kind": "install", "first": ["0xC001"],
                      "qualifiers": [{"id": "0x01", "text": "A"}, {"id": "0x02", "bytes": "01 ff"}]}]})",
                  "install causes: code point 0 (0xc001) takes qualifier records 0 to 1 into slots 0, 1"},
        BuildCase{"qualifiers_left_over",
                  R"({"form": "GA", "causes": [{"kind": "failure", "first": ["0xD000", "0xA000"],
                      "qualifiers": [{"id": "0x02", "text": "A"}, {"id": "0x03", "text": "B"}]}]})",
                  "failure causes: 1 qualifier left over of 2 declared [0x0714 value 0x0102]"}),
    [](const ::testing::TestParamInfo<BuildCase>& param) { return std::string(param.param.what); });

// `format` has the probe, and with it the block's own values: the read-back tells them
// from the defaults.
class ReadBackWithTheBlock : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ReadBackWithTheBlock, TellsTheBlocksValuesFromTheDefaults) {
  const BuildCase& c = GetParam();
  const Ran r = Qordd("format --diagnostics " + Write("probe.json", Probe(c.alert)).string());
  EXPECT_NE(r.out.find("read back from the work area at record offset 92 and the probe's alert block:\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n  " + c.line + "\n"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackWithTheBlock,
    ::testing::Values(
        BuildCase{"type_replaced",
                  R"({"form": "GA", "type": 1, "subvectors": [{"key": "0x92", "data": "00 00 03 12 34"}]})",
                  "alert type 0x03 (performance): the 0x92 subvector's, which replaces the block's 0x01"},
        BuildCase{"type_default",
                  R"({"form": "GA", "type": 0, "subvectors": [{"key": "0x92", "data": "00 00 00 00 00"}]})",
                  "alert type 0x01 (permanent): the default, since the block gave 0 (the 0x92 subvector's is 0)"},
        BuildCase{"type_given", R"({"form": "AP", "type": 3})", "alert type 0x03 (performance): the block's"},
        BuildCase{"description_default", R"({"form": "AP", "type": 3})",
                  "description code 0x2100 (software): the default, since the block gave 0"},
        BuildCase{"probable_cause_default", R"({"form": "AP", "type": 3})",
                  "probable cause 0x1001: the default, since the block gave none"},
        BuildCase{"causes_of_an_in_block", R"({"form": "IN", "causes": [{"kind": "user", "first": ["0x0001"]}]})",
                  "the block declares 1 cause record, which an IN block does not bring: the failure causes get the "
                  "defaults 0x0010 and 0xe130"}),
    [](const ::testing::TestParamInfo<BuildCase>& param) { return std::string(param.param.what); });

TEST(ReadBack, TellsABuildAbandonedBeforeTheHeader) {
  // The alert block at 0x1e of a segment whose limit is 0x30: 19 bytes readable, not 25.
  const std::string bytes =
      "1e 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 1c 00 00 01 18 00 00 01 50 58 50 00 74 00 47 41 02";
  const auto probe = Write("short.json", R"({"clock": "1993-03-05T09:07:02.04", "segments": [{"selector": "0x0100",
      "limit": "0x0030", "data": ")" + bytes +
                                             R"("}], "call": {"probe": "0100:0000"}})");
  const Ran r = Qordd("format --diagnostics " + probe.string());
  EXPECT_NE(r.out.find("  0x0716 value 0x0013 (19): "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  abandoned before the block's header was taken: fewer than 25 bytes were readable at the "
                       "block; only the clearing step's fields are set [0x0716]\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.exit, 1);  // a work area with no alert type is not one a complete build leaves
}

// A GA block whose one cause record (failure causes, code point 0xA000, one qualifier)
// points at qualifier records that cannot be read whole: the builder fills slot 0 with
// its fallback, which both the read-back and the decoded work area name.
struct UnreadableCase {
  const char* what;
  std::string qualifiers;  // the cause record's pointer to its qualifier records
  std::string records;     // what lies at 0108:0060
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.what; }

class UnreadableQualifier : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableQualifier, FillsTheFallbackSlotWhichTheReadBackAndTheDecoderName) {
  const UnreadableCase& c = GetParam();
  const auto probe = Write("unreadable.json", R"({"clock": "1993-03-05T09:07:02.04", "segments": [
      {"selector": "0x0100", "data": "20 00 08 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 08 01 02 00 08 01"},
      {"selector": "0x0108", "data": [
        {"at": "0x0000", "bytes": "74 00 50 58 50 00"},
        {"at": "0x0010", "bytes": "40 00 08 01"},
        {"at": "0x0020", "bytes": "47 41 01 00 00 00 00 00 00 00 00 00 00 00 00 00 01 10 00 08 01 00 00 00 00"},
        {"at": "0x0040", "bytes": "00 01 a0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 )" +
                                                  c.qualifiers + R"("},
        {"at": "0x0060", "bytes": ")" + c.records +
                                                  R"("}]}],
      "call": {"probe": "0100:0000"}})");
  const Ran r = Qordd("format --diagnostics " + probe.string());
  EXPECT_NE(r.out.find("\n  failure causes: code point 0 (0xa000) takes qualifier record 0 into slot 0\n"
                       "  slot 0 is the fallback slot: the qualifier record or its 45 data bytes could not be read "
                       "[0x070f]\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" slot 0 (code point 0, qualifier 0) [the fallback slot: the qualifier could not be read]\n"),
            std::string::npos)
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableQualifier,
                         ::testing::Values(UnreadableCase{"records_at_null", "00 00 00 00", "00"},
                                           UnreadableCase{"data_at_null", "60 00 08 01", "07 00 00 00 00 00"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) {
                           return std::string(param.param.what);
                         });

TEST(ReadBack, IsShownOnlyWhenAskedAndOnlyForAnAlertWorkArea) {
  const auto probe = Write("probe.json", Probe(R"({"form": "GA", "type": 2})"));
  const auto record = Scratch() / "record.bin";
  ASSERT_EQ(Qordd("format --output " + record.string() + " " + probe.string()).exit, 0);
  EXPECT_EQ(Qordd("decode " + record.string()).out.find("alert build"), std::string::npos);
  EXPECT_FALSE(
      nlohmann::json::parse(Qordd("decode --json " + record.string()).out).at("record").contains("alert_build"));
  const auto j = nlohmann::json::parse(Qordd("decode --json --diagnostics " + record.string()).out);
  ASSERT_FALSE(j.at("record").at("alert_build").empty());
  EXPECT_EQ(j.at("record").at("alert_build")[0].at("step"), "block");
  EXPECT_NE(Qordd("decode --diagnostics --hex-offsets " + record.string()).out.find("at record offset 0x5c:\n"),
            std::string::npos);

  const auto plain = Write("plain.json", R"({"text": "t", "product": {"text": "P"}})");
  const auto plainRecord = Scratch() / "plain.bin";
  ASSERT_EQ(Qordd("format --output " + plainRecord.string() + " " + plain.string()).exit, 0);
  const Ran d = Qordd("decode --diagnostics " + plainRecord.string());
  EXPECT_EQ(d.exit, 0);
  EXPECT_EQ(d.out.find("alert build"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(Qordd("decode --json --diagnostics " + plainRecord.string()).out)
                  .at("record")
                  .at("alert_build")
                  .empty());
}

}  // namespace
