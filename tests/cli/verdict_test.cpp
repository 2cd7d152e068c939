// Records that are not the driver's are not sound, through the qordd binary, whether
// decode reads them or format is given one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "binary_run.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// --- records that are not the driver's: not sound, whatever the command

TEST(Verdicts, RecordsWithoutTheirContentsMaskFirstAreNotSound) {
  auto le32 = [](std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return b;
  };
  const std::string logHeader = std::string("QORDDLOG") + le32(1);
  struct Case {
    const char* what;
    std::string bytes;
    std::string mark;
  } cases[] = {
      {"a log of zero-length records", logHeader + le32(0) + le32(0),
       "!! no entries: every record of the driver begins"},
      {"a record of one text entry", le32(10) + le32(8) + std::string("t\0", 2),
       "!! the first entry is key 0x0008: every record of the driver begins with its contents mask (key 0x0118)"},
  };
  for (const Case& c : cases) {
    for (const char* json : {"", "--json "}) {
      const Ran r = Qordd(std::string("decode ") + json + Write("record.bin", c.bytes).string());
      EXPECT_EQ(r.exit, 1) << c.what << " " << json;
      if (*json) {
        const auto j = nlohmann::json::parse(r.out);  // a log, or a record file
        EXPECT_EQ((j.contains("records") ? j : j.at("record")).at("sound"), false) << c.what;
      } else {
        EXPECT_NE(r.out.find(c.mark), std::string::npos) << c.what << "\n" << r.out;
      }
    }
  }
}

TEST(Verdicts, FormatIsNotDoneWhenTheRecordDeliveredIsNotSound) {
  // The driver copies the caller's subvector of one byte; a subvector has at least its length and key.
  const fs::path file = Write(
      "one-byte-subvector.json",
      R"({"text": "t", "product": {"text": "P"}, "alert": {"form": "GA", "subvectors": [{"bytes": "01"}]}})");
  const Ran r = Qordd("format " + file.string());
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.out.find("READ: status 0x0100, "), std::string::npos) << "delivered, yet not done";
  EXPECT_NE(r.out.find("!! subvector at data +0: a subvector has at least its length and key bytes"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
