// What the qordd binary prints for a probe and for records, byte for byte against the
// files in golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "binary_run.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// Compares with a golden file; QORDD_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& actual, const std::string& golden) {
  const fs::path p = fs::path(QORDD_TEST_DIR) / "golden" / golden;
  if (std::getenv("QORDD_UPDATE_GOLDEN")) {
    std::ofstream(p, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, Slurp(p)) << "golden " << p << " (QORDD_UPDATE_GOLDEN=1 rewrites it)";
}

// --- golden outputs of the real binary

TEST(Golden, FormatShowsTheCallTheStatusAndTheRecord) {
  // message-mx with a SubmitStatus of its own, so that no selector of the machine's shows
  const fs::path file = Write("probe.json", R"({
    "clock": "1993-03-05T09:07:02.04",
    "segments": [
      {"selector": "0x0100", "data": "00 00 00 00 19 00 08 01 00 00 00 00 00 00 00 00 00 00 08 01 11 00 08 01"},
      {"selector": "0x0108", "data": "6d 65 73 73 61 67 65 20 62 6c 6f 63 6b 20 4d 58 00 50 58 51 4f 52 44 44 00 4d 58",
       "limit": 100},
      {"selector": "0x0110", "limit": 3}],
    "call": {"probe": "0100:0000", "number": 7, "status": "0110:0000"}})");
  const Ran r = Qordd("format " + file.string());
  EXPECT_EQ(r.exit, 0);
  ExpectGolden(r.out, "format-message-mx.txt");
}

TEST(Golden, DecodeShowsTheAlertWorkAreaFieldByField) {
  // a record the driver delivered for examples/probe-alert.json
  const std::string fixture = std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin";
  const Ran r = Qordd("decode " + fixture);
  EXPECT_EQ(r.exit, 0);
  ExpectGolden(r.out, "decode-alert-record.txt");
}

TEST(Golden, DecodeOfAMalformedRecordGoesAsFarAsItIsSound) {
  // an error entry, then an entry whose length field claims more than is there
  std::string bytes(
      "\x10\0\0\0\x01\x09\0\0"
      "505012d\0"
      "\x40\0\0\0\x04\x02\0\0"
      "\x01\x02\x03",
      27);
  const fs::path file = Write("record.bin", bytes);
  const Ran r = Qordd("decode " + file.string());
  EXPECT_EQ(r.exit, 1);
  ExpectGolden(r.out, "decode-malformed.txt");
}

}  // namespace
