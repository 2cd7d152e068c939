// What format and run tell beside the records, through the qordd binary: the statuses
// of the call and of the read, the alert builder's diagnostics, and a run's counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "binary_run.h"
#include "record_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// --- statuses and the rest of format

TEST(Format, AReaderBufferShorterThanTheRecordGetsNothingAndNothingIsWritten) {
  const std::string probe = Slurp(Example("raw/no-sections.json"));
  const fs::path file = Write("short.json", probe.substr(0, probe.rfind('}')) + R"(, "read": {"count": 10}})");
  const fs::path out = Scratch() / "record.bin";
  fs::remove(out);
  const Ran r = Qordd("format --json --output " + out.string() + " " + file.string());
  EXPECT_EQ(r.exit, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("status"), 0);
  EXPECT_EQ(j.at("read").at("status"), 0x8113);
  EXPECT_FALSE(j.at("delivered"));
  EXPECT_FALSE(fs::exists(out));
}

TEST(Format, DiagnosticsListTheAlertBuildersReportsInOrder) {
  const Ran r = Qordd("format --json --diagnostics " + Example("probe-alert.json"));
  ASSERT_EQ(r.exit, 0);
  const auto d = nlohmann::json::parse(r.out).at("diagnostics");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].at("code"), 0x0714);  // 0xD000 found too few qualifiers, 0xA000 took one: one left over
  EXPECT_EQ(d[0].at("value"), 0x0102);
  const Ran none = Qordd("format --json " + Example("probe-alert.json"));
  EXPECT_TRUE(nlohmann::json::parse(none.out).at("diagnostics").is_null());
}

TEST(Format, AFunctionCodeOtherThanOneIsRefusedWithFiveAndNothingIsRead) {
  const fs::path file = Write("f3.json", R"({"function": 3, "text": "t", "product": {"text": "P"}})");
  const Ran r = Qordd("format --json " + file.string());
  EXPECT_EQ(r.exit, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("status"), 5);
  EXPECT_TRUE(j.at("read").is_null());
}

// A SubmitStatus the driver does not write gets no status, and no READ is issued, for
// none could end: the tool asks the handoff whether a record waits. 0x0028 is the
// driver's data segment, the first selector the loader maps on a fresh machine; word 1
// there at 0xF000 is 0, which read as a status would say "accepted".
TEST(Format, AStatusTheDriverDoesNotWriteGetsNoStatusAndNoRead) {
  const std::string probe = Slurp(Example("raw/readonly-status.json"));
  for (const char* status : {"0110:0000", "0028:F000", "0028:0040", "0110:0002"}) {
    SCOPED_TRACE(status);
    std::string text = probe;
    text.replace(text.find("0110:0000"), 9, status);
    const Ran r = Qordd("format --json " + Write("status.json", text).string());
    EXPECT_EQ(r.exit, 1);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_TRUE(j.at("status").is_null());
    EXPECT_EQ(j.at("handoff_answer"), 5);
    EXPECT_TRUE(j.at("read").is_null());
    EXPECT_FALSE(j.at("delivered"));
  }
}

// --- the stand-in's memory

// examples/raw/message-mx.json with `extra` more 64 KB segments, each one fill, after
// its own two.
fs::path WithFullSegments(int extra) {
  nlohmann::json probe = nlohmann::json::parse(Slurp(Example("raw/message-mx.json")));
  char selector[16];
  for (int i = 0; i < extra; ++i) {
    std::snprintf(selector, sizeof selector, "0x%04X", 0x200 + 8 * i);
    probe["segments"].push_back(
        {{"selector", selector}, {"limit", "0xFFFF"}, {"data", {{{"at", 0}, {"fill", "0x41"}, {"count", 65536}}}}});
  }
  return Write("full-" + std::to_string(extra) + ".json", probe.dump());
}

TEST(Memory, SegmentsBeyondTheMachinesMemoryAreNotPlacedAndTheProbeIsNotRun) {
  const fs::path big = WithFullSegments(300);  // some 20 MB of segments
  struct Case {
    std::string options;
    int exit;
    std::string told;  // on standard error
  } cases[] = {
      {"", 1, "full-300.json: segment 0x0"},  // the default 16 MiB
      {"--memory 4M", 1, "the stand-in's memory (4 MiB, --memory) has no room left for it"},
      {"--memory 24M", 0, ""},
      {"--memory 0x10", 2, "qordd: --memory: \"0x10\": a size is bytes"},
      {"--memory 3M", 2, "whole 4 KiB pages from 4M to 4G"},
      {"--memory 5G", 2, "from 4M to 4G"},
      {"--memory 4194305", 2, "whole 4 KiB pages"},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd("format -q " + c.options + " " + big.string());
    EXPECT_EQ(r.exit, c.exit) << c.options << ": " << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << c.options << ": " << r.err;
    if (c.exit == 1) {
      EXPECT_NE(r.err.find("not placed"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(Qordd("format -q --memory 4M " + WithFullSegments(0).string()).exit, 0) << "a probe that fits is run";
}

TEST(Memory, RunTakesTheSameSizes) {
  EXPECT_EQ(Qordd("run -q --memory 4M").exit, 0) << "the built-in scenario's probes fit in 4 MiB";
  const Ran bad = Qordd("run -q --memory 16MB");
  EXPECT_EQ(bad.exit, 2);
  EXPECT_NE(bad.err.find("qordd: --memory: \"16MB\""), std::string::npos) << bad.err;
}

TEST(Run, DriversThatDropUnderContentionStillEndTheRunWithEveryAcceptedRecordDelivered) {
  std::string drivers;
  for (int i = 0; i < 6; ++i)
    drivers += std::string(i ? "," : "") + R"({"name": "D)" + std::to_string(i) +
               R"(", "retry": "drop", "repeat": 20, "probes": [{"text": "t", "product": {"text": "P"}}]})";
  const fs::path file = Write("drop.json", R"({"drivers": [)" + drivers + "]}");
  const fs::path log = Scratch() / "drop.log";
  const Ran r = Qordd("run " + file.string() + " --log " + log.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto total = r.out.find("  total ");
  ASSERT_NE(total, std::string::npos);
  std::istringstream row(r.out.substr(total));
  std::string name;
  unsigned long long submitted = 0, calls = 0, accepted = 0, dropped = 0, refused = 0;
  row >> name >> submitted >> calls >> accepted >> dropped >> refused;
  EXPECT_EQ(submitted, 120u);
  EXPECT_EQ(accepted + dropped, 120u);
  EXPECT_NE(r.out.find("delivered: " + std::to_string(accepted) + " record"), std::string::npos);
  const Ran decoded = Qordd("decode " + log.string());
  EXPECT_EQ(RecordBlocks(decoded.out).size(), accepted);
}

}  // namespace
