// The raw image form as a person writes it, through the real binary: a segment's data
// as pieces at offsets or fills, and what the tool refuses of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "binary_run.h"
#include "common/case_name.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// The record `format` delivers for a probe file, and its exit status.
struct Formatted {
  int exit = -1;
  std::string record;
};
Formatted RecordOf(const fs::path& probe) {
  const fs::path out = Scratch() / "record.bin";
  fs::remove(out);
  const Ran r = Qordd("format " + probe.string() + " --output " + out.string());
  return {r.exit, fs::exists(out) ? Slurp(out) : std::string()};
}

// A probe of one segment 0x0100 whose data is `data`, its probe block at 0100:0000.
std::string OneSegment(const std::string& data, const std::string& limit = "") {
  return R"({"segments": [{"selector": "0x0100", )" + (limit.empty() ? "" : R"("limit": ")" + limit + R"(", )") +
         R"("data": )" + data + R"(}], "call": {"probe": "0100:0000"}})";
}

// --- pieces and fills give the bytes the string of bytes from offset 0 gives

// The probe block (text at 0108:0000, product at 0108:0010) and, in 0x0108, the text
// "AAAA" and a PX block "PXQ"; in 0x0110 a text with no NUL before the segment's end.
const std::string kHead = R"({"clock": "1993-03-05T09:07:02.04", "segments": [)";
const std::string kTail = R"(], "call": {"probe": "0100:0000"}})";
const std::string kBlock = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 08 01 10 00 08 01";
const std::string kTexts = "41 41 41 41 00 00 00 00 00 00 00 00 00 00 00 00 50 58 51 00";

std::string Probe(const std::string& block, const std::string& texts) {
  return kHead + R"({"selector": "0x0100", "data": )" + block + R"(}, {"selector": "0x0108", "data": )" + texts + "}" +
         kTail;
}

TEST(RawPieces, GiveTheRecordTheStringOfBytesGives) {
  struct Case {
    const char* what;
    std::string pieces;  // a probe file with pieces
    std::string bytes;   // the same memory as strings of bytes from offset 0
  } cases[] = {
      {"a piece at an offset, zeros before it",
       Probe(R"([{"at": "0x0010", "bytes": "00 00 08 01 10 00 08 01"}])", '"' + kTexts + '"'),
       Probe('"' + kBlock + '"', '"' + kTexts + '"')},
      {"a fill, a gap of zeros, pieces out of order",
       Probe('"' + kBlock + '"', R"([{"at": 16, "bytes": "50 58 51 00"}, {"at": 0, "fill": "0x41", "count": 4}])"),
       Probe('"' + kBlock + '"', '"' + kTexts + '"')},
      {"adjacent pieces",
       Probe(
           R"([{"at": 0, "bytes": "00 00 00 00"}, {"at": 4, "fill": 0, "count": 12}, {"at": 16, "bytes": "00 00 08 01"},
                 {"at": 20, "bytes": "10 00 08 01"}])",
           '"' + kTexts + '"'),
       Probe('"' + kBlock + '"', '"' + kTexts + '"')},
      // The limit, when not given, is the last byte a piece gives: the product text
      // runs to the segment's end without its NUL, and the driver records the empty text.
      {"the limit from the last piece",
       Probe('"' + kBlock + '"',
             R"([{"at": 0, "bytes": "41 00"}, {"at": 16, "bytes": "50 58"}, {"at": 18, "fill": "0x51", "count": 3}])"),
       Probe('"' + kBlock + '"', R"("41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 50 58 51 51 51")")},
  };
  for (const Case& c : cases) {
    const Formatted pieces = RecordOf(Write("pieces.json", c.pieces));
    const Formatted bytes = RecordOf(Write("bytes.json", c.bytes));
    EXPECT_EQ(bytes.exit, 0) << c.what;
    EXPECT_EQ(pieces.exit, bytes.exit) << c.what;
    EXPECT_FALSE(bytes.record.empty()) << c.what;
    EXPECT_EQ(pieces.record, bytes.record) << c.what;
  }
}

// --- huge objects: a counted area runs on from the end of a segment into the segment
// whose selector is 8 higher, at offset 0

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

TEST(HugeObjects, ACountedAreaRunsIntoTheNextSegmentOnlyFromTheEndOfOneAndAtTheNextSelector) {
  const std::string example = Slurp(fs::path(QORDD_SOURCE_DIR) / "examples/raw/huge-object.json");
  const std::string across = std::string(128, '\xaa') + std::string(128, '\xbb');
  struct Case {
    const char* what;
    std::string probe;
    bool recorded;  // whether the item's 256 bytes are in the record
  } cases[] = {
      {"the example", example, true},
      {"the next segment 16 higher", Replaced(example, R"("0x0118")", R"("0x0120")"), false},
      {"the next segment one byte short", Replaced(example, R"("count": 128 } ])", R"("count": 127 } ])"), false},
      {"the first segment not readable to its end",
       Replaced(Replaced(example, R"("0xFFFF")", R"("0xFFFE")"), R"("count": 128 })", R"("count": 127 })"), false},
  };
  for (const Case& c : cases) {
    const Formatted f = RecordOf(Write("huge.json", c.probe));
    EXPECT_EQ(f.exit, 0) << c.what;
    EXPECT_FALSE(f.record.empty()) << c.what;
    EXPECT_EQ(f.record.find(across) != std::string::npos, c.recorded) << c.what;
  }
}

// --- format --emit-raw: the raw image a probe of either form lays out, as a probe file

std::vector<fs::path> EveryExampleProbe() {
  std::vector<fs::path> out;
  const fs::path examples = fs::path(QORDD_SOURCE_DIR) / "examples";
  for (const fs::path& dir : {examples, examples / "raw"})
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".json" && (dir != examples || name.starts_with("probe-"))) out.push_back(e.path());
    }
  std::sort(out.begin(), out.end());
  return out;
}

// What `format` shows and delivers: the same for a probe and its raw image.
struct Shown {
  int exit = -1;
  std::string out, record;
  bool operator==(const Shown&) const = default;
};
Shown FormatOf(const fs::path& probe) {
  const fs::path record = Scratch() / "record.bin";
  fs::remove(record);
  const Ran r = Qordd("format " + probe.string() + " --output " + record.string());
  return {r.exit, r.out, fs::exists(record) ? Slurp(record) : std::string()};
}

TEST(EmitRaw, EveryExampleGivesTheSameRecordFromItsRawImage) {
  const std::vector<fs::path> probes = EveryExampleProbe();
  ASSERT_FALSE(probes.empty());
  for (const fs::path& probe : probes) {
    const fs::path raw = Scratch() / "raw.json";
    const Ran emitted = Qordd("format " + probe.string() + " --emit-raw " + raw.string());
    ASSERT_EQ(emitted.exit, 0) << probe << emitted.err;
    EXPECT_EQ(emitted.out + emitted.err, "") << probe;
    const Shown original = FormatOf(probe), again = FormatOf(raw);
    EXPECT_EQ(again, original) << probe << "\n" << again.out;
    // The raw image of a raw image is itself, and standard output gets the same text.
    const Ran twice = Qordd("format " + raw.string() + " --emit-raw");
    EXPECT_EQ(twice.exit, 0) << probe;
    EXPECT_EQ(twice.out, Slurp(raw)) << probe;
  }
}

TEST(EmitRaw, LeavesOutRunsOfZerosAndWritesLongRunsAsFills) {
  const std::string probe = kHead + R"({"selector": "0x0100", "data": ")" + kBlock +
                            R"("}, {"selector": "0x0108", "limit": "0xFFFF", "data": [{"at": "0xFF00", "bytes": ")" +
                            kTexts + R"("}, {"at": 1, "fill": 7, "count": 40}]})" + kTail;
  const Ran r = Qordd("format " + Write("probe.json", probe).string() + " --emit-raw -");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find(R"({ "at": "0x0001", "fill": "0x07", "count": 40 })"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(R"({ "at": "0x0000", "bytes": "00" })"), std::string::npos) << r.out;  // no piece of zeros
  // After zeros left out, a piece begins at a multiple of 4: the ProbeBlock's pointers whole.
  EXPECT_NE(r.out.find(R"({ "at": "0x0010", "bytes": "00 00 08 01 10 00 08 01" })"), std::string::npos) << r.out;
  // A run shorter than 16 zeros stays in its piece; the zeros that end the segment go.
  EXPECT_NE(r.out.find(R"({ "at": "0xFF00", "bytes": ")" + kTexts.substr(0, kTexts.size() - 3) + "\" }"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("limit": "0xFFFF")"), std::string::npos) << r.out;
}

TEST(EmitRaw, RunsNothingAndSoGoesWithoutTheOptionsOfARun) {
  for (const char* other : {"--json", "--jsonl", "--jsonl --entries", "--diagnostics", "--output /dev/null",
                            "--record 1", "--key 0x0901", "--error-code 0x0301", "--anomalies"}) {
    const Ran r = Qordd("format " + (fs::path(QORDD_SOURCE_DIR) / "examples/raw/no-sections.json").string() +
                        " --emit-raw " + other);
    EXPECT_EQ(r.exit, 2) << other;
    EXPECT_EQ(r.out, "") << other;
    EXPECT_EQ(r.err,
              "qordd: --emit-raw: runs nothing, so it goes without --output, --json, --jsonl, --entries, "
              "--diagnostics and the filters\n")
        << other;
  }
}

// --- what the tool refuses: one line naming the field, exit 2, nothing run

struct BadData {
  const char* what;
  std::string file;
  std::string line;  // after "qordd: FILE: "
};
void PrintTo(const BadData& c, std::ostream* os) { *os << c.what; }

class BadDataForms : public ::testing::TestWithParam<BadData> {};

TEST_P(BadDataForms, AreOneLineNamingTheField) {
  const BadData& c = GetParam();
  const fs::path file = Write("probe.json", c.file);
  const Ran r = Qordd("format " + file.string());
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qordd: " + file.string() + ": " + c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadDataForms,
    ::testing::Values(
        BadData{"overlap", OneSegment(R"([{"at": "0x10", "bytes": "01 02"}, {"at": "0x11", "fill": 0, "count": 4}])"),
                "segments[0].data[1]: 0x0011 to 0x0014 overlaps segments[0].data[0] (0x0010 to 0x0011)"},
        BadData{"overlap_inside", OneSegment(R"([{"at": 0, "fill": 1, "count": 16}, {"at": 4, "bytes": "02"}])"),
                "segments[0].data[1]: 0x0004 to 0x0004 overlaps segments[0].data[0] (0x0000 to 0x000F)"},
        BadData{"overlap_spanning",
                OneSegment(R"([{"at": 0, "bytes": "01"}, {"at": 4, "bytes": "02"}, {"at": 0, "fill": 0, "count": 8}])"),
                "segments[0].data[2]: 0x0000 to 0x0007 overlaps segments[0].data[1] (0x0004 to 0x0004)"},
        BadData{"past_the_limit", OneSegment(R"([{"at": "0x10", "bytes": "01 02 03"}])", "0x0011"),
                "segments[0].data[0]: 0x0010 to 0x0012 runs past the limit 0x0011"},
        BadData{"past_a_segment", OneSegment(R"([{"at": "0xFFF0", "fill": 1, "count": 17}])"),
                "segments[0].data[0]: 0xFFF0 to 0x10000 runs past 0xFFFF, the last offset a segment has"},
        BadData{"at_not_a_number", OneSegment(R"([{"at": "0xZZ", "bytes": "00"}])"),
                "segments[0].data[0].at: \"0xZZ\" is not a number (decimal digits, or hexadecimal digits after 0x)"},
        BadData{"at_out_of_range", OneSegment(R"([{"at": 65536, "bytes": "00"}])"),
                "segments[0].data[0].at: 65536 is out of range (0 to 65535)"},
        BadData{"no_at", OneSegment(R"([{"bytes": "00"}])"), "segments[0].data[0]: field \"at\" is missing"},
        BadData{"bytes_and_fill", OneSegment(R"([{"at": 0, "bytes": "00", "fill": 1, "count": 1}])"),
                "segments[0].data[0]: give either \"bytes\" or \"fill\" with \"count\""},
        BadData{"neither", OneSegment(R"([{"at": 0}])"),
                "segments[0].data[0]: give either \"bytes\" or \"fill\" with \"count\""},
        BadData{"bytes_with_count", OneSegment(R"([{"at": 0, "bytes": "00", "count": 1}])"),
                "segments[0].data[0].count: \"count\" goes with \"fill\"; \"bytes\" give their own"},
        BadData{"empty_piece", OneSegment(R"([{"at": 0, "bytes": " "}])"),
                "segments[0].data[0].bytes: a piece gives at least one byte"},
        BadData{"bad_bytes", OneSegment(R"([{"at": 0, "bytes": "4g"}])"),
                "segments[0].data[0].bytes: the hexadecimal digit at character 1 has no partner: bytes are digit "
                "pairs"},
        BadData{"fill_without_count", OneSegment(R"([{"at": 0, "fill": 1}])"),
                "segments[0].data[0]: field \"count\" is missing"},
        BadData{"fill_out_of_range", OneSegment(R"([{"at": 0, "fill": 256, "count": 1}])"),
                "segments[0].data[0].fill: 256 is out of range (0 to 255)"},
        BadData{"count_zero", OneSegment(R"([{"at": 0, "fill": 1, "count": 0}])"),
                "segments[0].data[0].count: 0 is out of range (1 to 65536)"},
        BadData{"unknown_piece_field", OneSegment(R"([{"at": 0, "bytes": "00", "repeat": 2}])"),
                "segments[0].data[0].repeat: unknown field (known here: at, bytes, fill, count)"},
        BadData{"piece_not_an_object", OneSegment(R"(["00"])"),
                "segments[0].data[0]: expected an object, found \"00\""},
        BadData{"data_neither_string_nor_array", OneSegment("5"),
                "segments[0].data: expected a string of hexadecimal bytes or an array of pieces, found 5"},
        BadData{"version", R"({"schema_version": 2, "segments": [], "call": {"probe": null}})",
                "schema_version: 2 is not a version this tool reads (1)"},
        BadData{"form", R"({"form": "record", "segments": [], "call": {"probe": null}})",
                "form: \"record\" is not the raw image form (\"raw_image\")"},
        BadData{"no_pieces_no_limit", OneSegment("[]"),
                "segments[0]: no data and no limit: the segment's size cannot be told"}),
    casename::ByWhat());

}  // namespace
