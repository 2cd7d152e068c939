// `qordd view` and `qordd run --view` through the binary: the page's data is the
// decoder's JSON and the records' bytes, no record text can leave its element, and the
// exit status and messages keep the tool's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/case_name.h"
#include "log_tool.h"

namespace {

using namespace logtool;
using nlohmann::json;

constexpr char kDataOpen[] = "<script type=\"application/json\" id=\"qordd-data\">";

// The text of the page's data element, as it stands between its tags.
std::string DataText(const std::string& page) {
  const std::size_t open = page.find(kDataOpen);
  if (open == std::string::npos) return {};
  const std::size_t from = open + sizeof kDataOpen - 1;
  return page.substr(from, page.find("</script>", from) - from);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A record whose texts try to end the data element, start a script and open a comment.
const std::string kHostile = "</script><script>document.title='taken'</script><!--";

TEST(View, RecordTextsStayTextInThePage) {
  const fs::path record = Write("hostile.bin", Entry(0x0118, Text("6")) + Entry(0x0008, Text(kHostile)));
  const fs::path page = Scratch() / "page.html";
  const Ran r = Qordd("view " + record.string() + " --output " + page.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string html = Slurp(page);
  const std::string data = DataText(html);
  // No "<" at all in the data: nothing in it can close the element or open a comment.
  EXPECT_EQ(data.find('<'), std::string::npos);
  EXPECT_EQ(Count(html, "</script>"), 2u);  // the data's own end and the script's
  const json parsed = json::parse(data);
  EXPECT_EQ(parsed["records"][0]["entries"][1]["value"], kHostile);
}

TEST(View, TheDataIsTheDecodersRecordsWithTheirBytes) {
  const std::vector<std::string> records{AlertRecord(), ErrorRecord(), EmptyAlertRecord()};
  const fs::path log = Write("run.log", Log(records));
  const fs::path lone = Write("record.bin", UnknownCodeRecord());
  const fs::path page = Scratch() / "page.html";
  const Ran r = Qordd("view " + log.string() + " " + lone.string() + " --output " + page.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  const json data = json::parse(DataText(Slurp(page)));
  EXPECT_EQ(data["schema_version"], 1);
  EXPECT_EQ(data["form"], "view");
  const json decoded = json::parse(Qordd("decode " + log.string() + " --json").out)["records"];
  json lineOfLone = json::parse(Qordd("decode " + lone.string() + " --jsonl").out);
  ASSERT_EQ(data["records"].size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    json shown = data["records"][i];
    const std::string bytes = i < 3 ? records[i] : UnknownCodeRecord();
    std::string hex;
    for (const char c : bytes)
      hex += (std::ostringstream() << std::hex << std::setw(2) << std::setfill('0')
                                   << static_cast<int>(static_cast<unsigned char>(c)))
                 .str();
    EXPECT_EQ(shown["bytes"], hex) << i;
    EXPECT_EQ(shown["file"], i < 3 ? log.string() : lone.string()) << i;
    shown.erase("bytes");
    shown.erase("file");
    if (i < 3) {
      EXPECT_EQ(shown, decoded[i]) << i;
    } else {
      for (const char* member : {"file", "form", "schema_version"}) lineOfLone.erase(member);
      EXPECT_EQ(shown, lineOfLone);
    }
  }
  EXPECT_EQ(data["inputs"], json::parse(R"([{"cut_short":null,"file":")" + log.string() +
                                        R"(","input":"log","records":3,"version":1},{"cut_short":null,"file":")" +
                                        lone.string() + R"(","input":"record","records":1,"version":null}])"));
  EXPECT_EQ(data["work_area"]["regions"].size(), 19u);
}

struct ExitCase {
  const char* what;
  std::string args;  // after "view"; PAGE stands for the page's path
  int exit;
  std::string err;  // the one line told; empty for none
  bool written;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.what; }

class ViewExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ViewExit, ToldInOneLine) {
  const ExitCase& c = GetParam();
  const fs::path dir = Scratch();
  fs::remove(dir / "page.html");
  Write("cut.log", Log({ErrorRecord()}) + std::string("\x05\x00", 2));
  Write("many.log", Log(std::vector<std::string>(10001, EmptyAlertRecord())));
  Write("most.log", Log(std::vector<std::string>(10000, EmptyAlertRecord())));
  std::string args = c.args;
  for (std::size_t at; (at = args.find("DIR")) != std::string::npos;) args.replace(at, 3, dir.string());
  const Ran r = Qordd("view " + args);
  EXPECT_EQ(r.exit, c.exit) << r.err;
  std::string err = c.err;
  for (std::size_t at; (at = err.find("DIR")) != std::string::npos;) err.replace(at, 3, dir.string());
  EXPECT_EQ(r.err, err.empty() ? "" : "qordd: " + err + "\n");
  EXPECT_EQ(fs::exists(dir / "page.html"), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewExit,
    ::testing::Values(
        ExitCase{"the most records a page holds", "DIR/most.log --output DIR/page.html", 0, "", true},
        ExitCase{"one more is refused", "DIR/many.log --output DIR/page.html", 2,
                 "DIR/many.log: more records than a page holds (10000): view fewer files, or cut the log", false},
        ExitCase{"a log cut short: its whole records are shown", "DIR/cut.log --output DIR/page.html", 1,
                 "DIR/cut.log: cut short: record 2 at offset 58: the log ends inside its length (2 of 4 bytes)", true},
        ExitCase{"no such file", "DIR/none.log --output DIR/page.html", 2,
                 "DIR/none.log: cannot be read: No such file or directory", false}),
    casename::ByWhat());

// A browser reads the page's data as one string: past 128 MiB of it, the page is refused
// as one of too many records is. Records with a work area take some 55 KB each.
TEST(View, DataPastItsBudgetIsRefused) {
  const fs::path log = Write("big.log", Log(std::vector<std::string>(2500, AlertRecord())));
  const fs::path page = Scratch() / "page.html";
  fs::remove(page);
  const Ran r = Qordd("view " + log.string() + " --output " + page.string());
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(r.err.starts_with("qordd: " + log.string() + ": record ")) << r.err;
  EXPECT_TRUE(
      r.err.ends_with(" would take the page's data past 128 MiB, more than a browser opens in good time: view "
                      "fewer records\n"))
      << r.err;
  EXPECT_FALSE(fs::exists(page));
}

TEST(View, StandardInputAndOutput) {
  const fs::path log = Write("run.log", Log({ErrorRecord()}));
  const Ran r = Qordd("view -", log.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  const json data = json::parse(DataText(r.out));
  EXPECT_EQ(data["inputs"][0]["file"], "-");
  EXPECT_EQ(data["records"].size(), 1u);
}

TEST(RunView, ThePageHoldsTheDeliveredRecords) {
  const fs::path dir = Scratch();
  for (const bool logged : {false, true}) {
    const std::string log = logged ? " --log " + (dir / "run.log").string() : "";
    const Ran r = Qordd("run --json --view " + (dir / "page.html").string() + log);
    ASSERT_EQ(r.exit, 0) << r.err;
    const json data = json::parse(DataText(Slurp(dir / "page.html")));
    ASSERT_EQ(data["records"].size(), json::parse(r.out)["delivered"].get<std::size_t>());
    EXPECT_EQ(data["records"][0]["file"], logged ? (dir / "run.log").string() : "run");
    EXPECT_EQ(data["records"].back()["index"], data["records"].size());
  }
}

// A run's page is given up once a record would take it past its budget, and said so
// then; the run goes on, and delivers and counts every record. The driver retries for as
// long as it takes, so that every probe is accepted however slow the reader is.
TEST(RunView, APagePastItsBudgetIsGivenUpAtOnceAndTheRunGoesOn) {
  json alert = json::parse(binrun::Slurp(binrun::Example("probe-alert.json")));
  alert.erase("clock");  // a scenario's probes share the scenario's
  const json scenario = {{"drivers",
                          {{{"name", "DISK01"},
                            {"retry", {{"tries", 1000000}, {"pause_ms", 1}}},
                            {"repeat", 2600},
                            {"probes", {alert}}}}}};
  const fs::path file = Write("alerts.json", scenario.dump());
  const fs::path page = Scratch() / "page.html";
  fs::remove(page);
  const Ran r = Qordd("run --json " + file.string() + " --view " + page.string());
  EXPECT_EQ(r.exit, 1);
  const json outcome = json::parse(r.out);
  EXPECT_GT(outcome["delivered"].get<int>(), 2400) << "more than the page holds, all delivered all the same";
  EXPECT_EQ(outcome["delivered"], outcome["total"]["accepted"]);
  EXPECT_TRUE(r.err.starts_with("qordd: " + page.string() + ": no page will be written: record ")) << r.err;
  EXPECT_TRUE(
      r.err.ends_with(" would take the page's data past 128 MiB, more than a browser opens in good time: "
                      "view fewer records\n"))
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "told once: " << r.err;
  EXPECT_FALSE(fs::exists(page));
}

// A page on standard output takes it from the run's text, which goes to standard error,
// as a log there does; the two cannot both have it.
TEST(RunView, OnStandardOutput) {
  const Ran page = Qordd("run --view -");
  ASSERT_EQ(page.exit, 0) << page.err;
  EXPECT_FALSE(json::parse(DataText(page.out))["records"].empty());
  EXPECT_NE(page.err.find("summary"), std::string::npos);
  const Ran both = Qordd("run --view - --log -");
  EXPECT_EQ(both.exit, 2);
  EXPECT_EQ(both.err, "qordd: --view: \"-\" names the same file as --log (\"-\"): nothing was written\n");
}

}  // namespace
