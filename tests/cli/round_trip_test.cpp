// Records that go through the qordd binary and come back: what format writes with
// --output and what run writes with --log decode to the entries they showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "binary_run.h"
#include "decode/record_log.h"
#include "record_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// --- what format delivers, and what run logs, decodes to the same entries

TEST(RoundTrip, DecodeOfFormatOutputShowsTheEntriesFormatShowed) {
  const fs::path record = Scratch() / "record.bin";
  const Ran f = Qordd("format --json --output " + record.string() + " " + Example("probe-alert.json"));
  ASSERT_EQ(f.exit, 0) << f.err;
  const Ran d = Qordd("decode --json " + record.string());
  ASSERT_EQ(d.exit, 0) << d.err;
  const auto fj = nlohmann::json::parse(f.out), dj = nlohmann::json::parse(d.out);
  // Both outputs hold the record under the same key, so the objects are compared whole, and a
  // field that one command alone shows would fail too.
  EXPECT_EQ(fj.at("record"), dj.at("record"));
  // The file holds the record's bytes and nothing round them, unlike a log.
  EXPECT_EQ(fs::file_size(record), fj.at("record").at("length").get<std::size_t>());
}

TEST(RoundTrip, DecodeOfARunsLogShowsTheRecordsTheRunPrinted) {
  const fs::path log = Scratch() / "run.log";
  const Ran run = Qordd("run " + Example("scenario-two-drivers.json") + " --log " + log.string());
  ASSERT_EQ(run.exit, 0) << run.err;
  const Ran decode = Qordd("decode --brief " + log.string());
  ASSERT_EQ(decode.exit, 0) << decode.err;
  // RecordBlocks drops each record's number, log offset and record column, so that the entries
  // alone are compared.
  const auto printed = RecordBlocks(run.out), decoded = RecordBlocks(decode.out);
  // Also keeps the comparison below from passing on two empty lists.
  EXPECT_GE(printed.size(), 5u);  // NET03 drops its probe when it meets a waiting record
  EXPECT_EQ(printed, decoded);
  EXPECT_NE(
      run.out.find("delivered: " + std::to_string(printed.size()) + " records, logged " +
                   std::to_string(printed.size()) + " of " + std::to_string(printed.size()) + " to " + log.string()),
      std::string::npos)
      << run.out;
}

TEST(RoundTrip, ALogCutShortDecodesUpToItsLastWholeRecord) {
  const fs::path log = Scratch() / "run.log";
  ASSERT_EQ(Qordd("run " + Example("scenario-two-drivers.json") + " --log " + log.string()).exit, 0);
  const std::string whole = Slurp(log);
  // n is counted from the uncut log rather than fixed, because the number of records can vary from
  // run to run. At least 2 leaves a whole record in front of the one that is cut.
  const std::size_t n = RecordBlocks(Qordd("decode " + log.string()).out).size();
  ASSERT_GE(n, 2u);
  for (std::size_t cut : {std::size_t{1}, std::size_t{60}}) {  // inside the last record's bytes
    const fs::path shorter = Write("cut.log", whole.substr(0, whole.size() - cut));
    const Ran r = Qordd("decode " + shorter.string());
    EXPECT_EQ(r.exit, 1) << cut;
    EXPECT_NE(r.out.find("record log: version 1, " + std::to_string(n - 1) + " whole records"), std::string::npos)
        << cut << r.out;
    EXPECT_NE(r.out.find("!! log cut short: record " + std::to_string(n) + " at offset"), std::string::npos) << cut;
    EXPECT_EQ(RecordBlocks(r.out).size(), n - 1) << cut;
  }
  std::string other = whole;
  // Byte 8 follows the eight letters of the log's tag and is the low byte of the version. A
  // version that is not read exits with 2, a log cut short with 1.
  other[8] = 2;
  const Ran version = Qordd("decode " + Write("v2.log", other).string());
  EXPECT_EQ(version.exit, 2);
  EXPECT_NE(version.err.find("a record log of version 2; this tool reads version 1"), std::string::npos);
}

TEST(RoundTrip, DecodeJsonOfALogIsOneDocumentWithEveryRecordAndHowItEnds) {
  const fs::path log = Scratch() / "run.log";
  ASSERT_EQ(Qordd("run " + Example("scenario-two-drivers.json") + " --log " + log.string()).exit, 0);
  const std::string whole = Slurp(log);
  const std::size_t n = RecordBlocks(Qordd("decode " + log.string()).out).size();
  // The first record's length made one no record can have: nothing after it can be framed.
  std::string unframed = whole;
  // The length is four bytes, low byte first, so a 1 in its third byte adds 65536 to a length
  // below that.
  unframed[cli::kLogHeader + 2] = 1;
  // A log that ends badly still reports the records in front of the damage: one byte cut off loses
  // record n alone, while a bad first length leaves 0. A log of its header alone also has 0
  // records, but is sound.
  struct Case {
    std::string bytes;
    int exit;
    std::size_t records;
    std::string cutShort;  // how it begins; empty: null
  } cases[] = {
      {whole, 0, n, ""},
      {whole.substr(0, whole.size() - 1), 1, n - 1, "record " + std::to_string(n) + " at offset "},
      {whole.substr(0, cli::kLogHeader), 0, 0, ""},
      {unframed, 1, 0, "record 1 at offset 12: claims "},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd("decode --json " + Write("case.log", c.bytes).string());
    EXPECT_EQ(r.exit, c.exit) << c.records << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("form"), "log");
    EXPECT_EQ(j.at("version"), 1);
    EXPECT_EQ(j.at("sound"), c.exit == 0);
    // Fatal, since the loop below indexes the array up to c.records.
    ASSERT_EQ(j.at("records").size(), c.records);
    for (std::size_t i = 0; i < c.records; ++i) EXPECT_EQ(j.at("records")[i].at("index"), i + 1);
    if (c.cutShort.empty()) {
      EXPECT_TRUE(j.at("cut_short").is_null());
    } else {
      // Compares the beginning alone, as what follows depends on the lengths in this run's log.
      EXPECT_TRUE(j.at("cut_short").get<std::string>().starts_with(c.cutShort)) << j.at("cut_short");
    }
  }
}

}  // namespace
