// What `decode` and `format` show of their records through the binary: --record, --key,
// --error-code and --anomalies, --jsonl (and --entries), `-` for standard input, and the
// exit status by what was shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "common/case_name.h"
#include "log_tool.h"

namespace {

using namespace logtool;
using Keys = std::vector<unsigned>;
using Shown = std::vector<std::pair<unsigned, Keys>>;  // each record shown: its index and its entries' keys

// These constants build on one another and are initialized in the order they stand in, so kMask
// has to stay above kRecords and kRecords above kLog. An entry is an 8-byte header and its data:
// the mask's "6" with its NUL makes 10 bytes, the date 17.
const std::string kDate = Entry(0x0101, Text("19930305")), kTime = Entry(0x0102, Text("09070204"));
const std::string kMask = Entry(0x0118, Text("6"));
// Four records: error code 0x0301 with a date and time; a code that is none of the
// formatter's (an anomaly); code 0x0504; a probe text and no error entry.
const std::vector<std::string> kRecords = {
    kMask + Entry(0x0901, Text("301584d")) + kDate + kTime,
    kMask + Entry(0x0901, Text("99990000")),
    kMask + Entry(0x0901, Text("5040051")),
    Entry(0x0118, Text("2")) + Entry(0x0008, Text("disk")),
};
// The records are 60, 27, 26 and 23 bytes, each behind a 4-byte length, after a 12-byte log
// header. They therefore start at 12, 76, 107 and 137, and the log ends at 164; the offsets
// expected below follow from this and move when a record changes.
const std::string kLog = Log(kRecords);

// The records and entries the JSON Lines show.
Shown ShownBy(const std::string& lines) {
  // Records are kept in the order printed, and one whose entries were all filtered out still
  // appears, with an empty key list. Empty output gives an empty Shown. A line that is not JSON
  // makes parse throw, which fails the test.
  Shown shown;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line);
    Keys keys;
    for (const auto& e : j.at("entries")) keys.push_back(e.at("key").get<unsigned>());
    shown.emplace_back(j.at("index").get<unsigned>(), keys);
  }
  return shown;
}

struct FilterCase {
  const char* args;
  int exit;
  Shown shown;
  std::string err = "";  // after "qordd: FILE: "
};
// GoogleTest finds this by argument-dependent lookup and prints the options of a failing case in
// place of the struct's raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.args; }

// kAll2 serves records 2 and 3 alike, since both hold just a mask and an error entry. Only the
// text of the error entry tells them apart.
const Keys kAll1 = {0x0118, 0x0901, 0x0101, 0x0102}, kAll2 = {0x0118, 0x0901}, kAll4 = {0x0118, 0x0008};

// The exit is 1 when something shown is unsound or when the range names records the log lacks, and
// 0 otherwise, even if nothing was selected. Repeated options of one kind widen the selection,
// while different kinds must both hold: --key 0x0008 with --error-code 0x0301 leaves nothing.
// Entries come in the record's order, not the options'. Numbers may be decimal: 258 is 0x0102 and
// 769 is 0x0301, the code in "301584d", whose last four digits are the value.
const FilterCase kLogCases[] = {
    {"", 1, {{1, kAll1}, {2, kAll2}, {3, kAll2}, {4, kAll4}}},
    {"--record 1", 0, {{1, kAll1}}},
    {"--record 2-3", 1, {{2, kAll2}, {3, kAll2}}},  // record 2 is not sound
    {"--record 3-", 0, {{3, kAll2}, {4, kAll4}}},
    {"--record 3-9", 1, {{3, kAll2}, {4, kAll4}}, "records 3-9 asked for, 4 records there"},
    {"--record 5-", 1, {}, "records 5- asked for, 4 records there"},
    {"--record 7", 1, {}, "record 7 asked for, 4 records there"},
    {"--key 0x0901 --record 3", 0, {{3, {0x0901}}}},
    {"--key date --key 258", 0, {{1, {0x0101, 0x0102}}}},
    {"--key 0x0008 --key 0x0118 --record 4", 0, {{4, kAll4}}},
    {"--error-code 0x0301", 0, {{1, {0x0901}}}},
    {"--error-code 769 --error-code 0x0504", 0, {{1, {0x0901}}, {3, {0x0901}}}},
    {"--error-code 0x9999", 1, {{2, {0x0901}}}},
    {"--error-code 0x0777", 0, {}},  // nothing selected: nothing shown, and nothing unsound
    {"--key 0x0008 --error-code 0x0301", 0, {}},
    {"--anomalies", 1, {{2, {0x0901}}}},
    {"--anomalies --record 3-4", 0, {}},
};

class LogFilters : public ::testing::TestWithParam<FilterCase> {};

// Each case runs four times: as JSON Lines and as one document, from the named file and from
// standard input. All four must agree on the records, the exit status and the messages.
TEST_P(LogFilters, ShowWhatTheySelectAndExitByWhatWasShown) {
  const FilterCase& c = GetParam();
  const fs::path log = Write("four.log", kLog);
  for (const bool piped : {false, true}) {
    const std::string file = piped ? "-" : log.string();
    // The second argument names the file fed to standard input; it is empty when the log is given
    // by path.
    const Ran r = Qordd("decode --jsonl " + std::string(c.args) + " " + file, piped ? log.string() : "");
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_EQ(ShownBy(r.out), c.shown) << r.out;
    const std::string name = piped ? "standard input" : file;  // messages call it by name
    EXPECT_EQ(r.err, c.err.empty() ? "" : "qordd: " + name + ": " + c.err + "\n");
    // A document shows the same records, and ends the same way.
    const Ran doc = Qordd("decode --json " + std::string(c.args) + " " + file, piped ? log.string() : "");
    EXPECT_EQ(doc.exit, c.exit) << doc.err;
    const auto j = nlohmann::json::parse(doc.out);
    std::string lines;
    // dump() without an indent writes a record on one line, so the document's records can go
    // through ShownBy just as the JSON Lines do.
    for (const auto& record : j.at("records")) lines += record.dump() + "\n";
    EXPECT_EQ(ShownBy(lines), c.shown);
    EXPECT_EQ(doc.err, r.err);
  }
}

// Named for their options, a range's dash read out: "--record 3-9" is record_3_to_9,
// "--record 3-" record_3_onwards.
std::string FilterName(const ::testing::TestParamInfo<FilterCase>& info) {
  // Test names have to be unique and made of letters, digits and underscores, and an empty one is
  // not allowed, hence the fixed name for the case without options.
  const std::string args = info.param.args;
  if (args.empty()) return "no_filter";
  std::string words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Only a dash right after a digit belongs to a range; the dashes that open an option follow a
    // space or start the string. In "3-9" a digit comes next, giving " to "; in "3-" nothing does,
    // giving " onwards". The cast matters because std::isdigit is undefined for negative char
    // values.
    const bool afterDigit = i > 0 && std::isdigit(static_cast<unsigned char>(args[i - 1]));
    if (args[i] == '-' && afterDigit)
      words += i + 1 < args.size() && std::isdigit(static_cast<unsigned char>(args[i + 1])) ? " to " : " onwards";
    else
      words += args[i];
  }
  return casename::Identifier(words);
}

INSTANTIATE_TEST_SUITE_P(Decode, LogFilters, ::testing::ValuesIn(kLogCases), FilterName);

// The file holds the record with the bad code 0x9999, yet --key 0x0118 exits with 0: the unsound
// entry is not among those shown. A range beyond record 1 is told in the singular, "1 record
// there".
TEST(Filters, ARecordFileIsRecordOne) {
  const fs::path record = Write("one.bin", kRecords[1]);
  const struct {
    const char* args;
    int exit;
    Shown shown;
    std::string err;
  } cases[] = {
      {"", 1, {{1, kAll2}}, ""},
      {"--record 1 --key 0x0118", 0, {{1, {0x0118}}}, ""},
      {"--record 2", 1, {}, "record 2 asked for, 1 record there"},
      {"--anomalies", 1, {{1, {0x0901}}}, ""},
  };
  for (const auto& c : cases) {
    const Ran r = Qordd("decode --jsonl " + std::string(c.args) + " " + record.string());
    EXPECT_EQ(r.exit, c.exit) << c.args;
    EXPECT_EQ(ShownBy(r.out), c.shown) << c.args;
    EXPECT_EQ(r.err, c.err.empty() ? "" : "qordd: " + record.string() + ": " + c.err + "\n") << c.args;
    // The document keeps its record, with the entries shown.
    const Ran doc = Qordd("decode --json " + std::string(c.args) + " " + record.string());
    EXPECT_EQ(doc.exit, c.exit) << c.args;
    const auto j = nlohmann::json::parse(doc.out).at("record");
    // JSON Lines print nothing when the filter drops the record, but the document still has its
    // "record" member, with index 1 and no entries. The expected value is adjusted for that one
    // difference.
    const Shown expected = c.shown.empty() ? Shown{{1, {}}} : c.shown;
    EXPECT_EQ(ShownBy(j.dump() + "\n"), expected) << c.args;
  }
}

TEST(Filters, ALogCutShortIsNotDoneOnlyWhenTheSelectionReachesTheCut) {
  // Three of the four bytes of a fifth record's length follow the whole log, so the cut lies in
  // record 5, at offset 164.
  const fs::path log = Write("cut.log", kLog + Word32(40).substr(0, 3));
  const std::string cut = "qordd: " + log.string() + ": cut short: record 5 at offset " + std::to_string(kLog.size()) +
                          ": the log ends inside its length (3 of 4 bytes)\n";
  // Ranges 3-4 and 3 end before the cut and succeed. 3- and 4-5 reach record 5 and fail, and for
  // 4-5 the message about the cut comes before the one about the missing record.
  const struct {
    const char* args;
    int exit;
    std::string err;
  } cases[] = {
      {"--record 3-4 --jsonl", 0, ""},  // the range stops before the cut
      {"--record 3 --jsonl", 0, ""},
      {"--record 3- --jsonl", 1, cut},
      {"--record 4-5 --jsonl", 1, cut + "qordd: " + log.string() + ": records 4-5 asked for, 4 records there\n"},
      {"--record 3", 0, ""},  // the text tells the cut itself, when it shows it
  };
  for (const auto& c : cases) {
    const Ran r = Qordd("decode " + std::string(c.args) + " " + log.string());
    EXPECT_EQ(r.exit, c.exit) << c.args << r.err;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

TEST(Filters, OptionsThatDoNotParseAreUnusableInputAndNothingRuns) {
  const fs::path log = Write("four.log", kLog);
  // The values sit just outside what is accepted: 0 is below the first record, 3-2 runs backwards,
  // 0x has no digits, and 0x10000 is 65536, one more than 16 bits hold.
  const struct {
    const char* args;
    std::string line;
  } cases[] = {
      {"--record 0", "--record: \"0\": records are N, N-M or N- (from 1, M at least N)"},
      {"--record 3-2", "--record: \"3-2\": records are N, N-M or N- (from 1, M at least N)"},
      {"--record 2-x", "--record: \"2-x\": records are N, N-M or N- (from 1, M at least N)"},
      {"--record -", "--record: \"-\": records are N, N-M or N- (from 1, M at least N)"},
      {"--key nosuch", "--key: \"nosuch\": a key is a number (0x0901 or 2305) or a key's name (error_entry)"},
      {"--key 0x", "--key: \"0x\": a key is a number (0x0901 or 2305) or a key's name (error_entry)"},
      {"--error-code 0x10000", "--error-code: \"0x10000\": an error code is a number from 0 to 0xffff (0x0301 or 769)"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"decode ", "format --jsonl "}) {
      // Both commands must refuse the same option with the same words, so each gets an input it
      // could otherwise use: the log for decode, a raw probe file for format. Exit 2 with empty
      // output shows that the refusal comes before any record is printed.
      const std::string file = *command == 'd' ? log.string()
                                               : std::string(QORDD_SOURCE_DIR) + "/examples/raw/message-mx.json";
      const Ran r = Qordd(command + std::string(c.args) + " " + file);
      EXPECT_EQ(r.exit, 2) << c.args;
      EXPECT_EQ(r.out, "") << c.args;
      EXPECT_EQ(r.err, "qordd: " + c.line + "\n") << c.args;
    }
  }
}

// --- text: the record's index on each line of a log, and !! naming its field

TEST(Filters, JsonLinesGoWithoutJsonAndEntriesWithJsonLines) {
  const fs::path log = Write("four.log", kLog);
  // std::pair deduces const char* for each literal, whatever its length, so both elements have one
  // type and the braced list can be looped over.
  for (const auto& [args, line] :
       {std::pair{"--json --jsonl", "--json excludes --jsonl"}, std::pair{"--entries", "--entries requires --jsonl"}}) {
    const Ran r = Qordd("decode " + std::string(args) + " " + log.string());
    EXPECT_EQ(r.exit, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    // Only the first line of the message is pinned; whatever the command prints after it may
    // change freely.
    EXPECT_TRUE(r.err.starts_with("qordd: decode: " + std::string(line) + "\n")) << r.err;
  }
}

// Offset 18 is where the error entry's data begins: 10 bytes of mask entry, then the 8-byte
// header. Offsets count from the record's start, not the log's. The cut goes to standard error, so
// standard output holds just the one anomaly.
TEST(FilterText, AnomaliesAreOneLineEachWithTheirRecordEntryAndField) {
  const fs::path log = Write("four.log", kLog + Word32(40).substr(0, 3));
  const Ran r = Qordd("decode --anomalies " + log.string());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "record 2, offset 18, 0x0901 error entry > code: !! 0x9999 is not an error code\n");
  EXPECT_EQ(r.err, "qordd: " + log.string() + ": cut short: record 5 at offset " + std::to_string(kLog.size()) +
                       ": the log ends inside its length (3 of 4 bytes)\n");
  // The last record has 23 bytes and is cut to 20. Its second entry starts at 10 and claims 13, so
  // 10 remain: the header and "di", without the NUL. That gives two marks on the entry and a third
  // on the record itself, which is placed at offset 0.
  const Ran cutRecord = Qordd("decode --anomalies " + Write("cut.bin", kRecords[3].substr(0, 20)).string());
  EXPECT_EQ(cutRecord.exit, 1);
  EXPECT_EQ(cutRecord.out,
            "record 1, offset 10, 0x0008 probe text: !! entry claims 13 bytes, 10 remain: its data is cut short\n"
            "record 1, offset 10, 0x0008 probe text: !! text has no NUL at its end\n"
            "record 1, offset 0, record: !! cut short inside the entry at offset 10\n");
}

// The brief form leaves out the code and value lines, so the mark has to carry the path "error
// entry > code" to say where it belongs. The entries of 10 and 17 bytes add up to the 27 in the
// heading.
TEST(FilterText, BriefLinesKeepTheMarksOfTheFieldsTheyLeaveOut) {
  const fs::path record = Write("two.bin", kRecords[1]);
  const Ran r = Qordd("decode --brief " + record.string());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out,
            "record: 27 bytes, 2 entries\n"
            "offset length  key\n"
            "     0     10  0x0118 contents mask: \"6\" [always, error]\n"
            "    10     17  0x0901 error entry: \"99990000\"\n"
            "               !! error entry > code: 0x9999 is not an error code\n");
}

// The log offset comes to 12 + 4 + 60 = 76 and points at the record's length, not at its first
// byte. "99990000" splits into code 0x9999 and value 0x0000, and both fields are shown at offset
// 18, where the entry's text starts.
TEST(FilterText, EveryLineOfALogsRecordBeginsWithItsIndex) {
  const fs::path log = Write("four.log", kLog);
  const Ran r = Qordd("decode --record 2 " + log.string());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out,
            "record log: version 1, 4 whole records\n"
            "\n"
            "record 2 (log offset " +
                std::to_string(12 + 4 + kRecords[0].size()) +
                "): 27 bytes, 2 entries\n"
                "record offset length  key\n"
                "     2      0     10  0x0118 contents mask: \"6\" [always, error]\n"
                "     2     10     17  0x0901 error entry: \"99990000\"\n"
                "     2     18      9    code: 0x9999 [not a code of the formatter]\n"
                "     2                  !! code: 0x9999 is not an error code\n"
                "     2     18      9    value: 0x0000 [0]\n");
}

// --- several files: each decoded as if alone, its text named

// `text` with its first `heading` named for `file`, as decode names each of several.
std::string NamedFirst(std::string text, const std::string& heading, const std::string& file) {
  // The search includes the colon, and the name goes in before it: "record: 27 bytes" becomes
  // "record of FILE: 27 bytes". Text without the heading comes back unchanged, so a wrong heading
  // shows up as a mismatch in the caller.
  const std::size_t at = text.find(heading + ":");
  if (at != std::string::npos) text.insert(at + heading.size(), " of " + file);
  return text;
}

// The expected output is put together from separate runs: texts are joined by a blank line,
// messages follow in the order of the files, and the exit status is the highest of the two.
TEST(SeveralFiles, EachIsDecodedAsIfAloneAndItsTextNamesIt) {
  const std::string record = Write("one.bin", kRecords[1]).string();
  const std::string log = Write("four.log", kLog).string();
  for (const char* form : {"", "--brief", "--hex-offsets --record 2-3", "--diagnostics --key 0x0901"}) {
    const Ran one = Qordd(std::string("decode ") + form + " " + record);
    const Ran four = Qordd(std::string("decode ") + form + " " + log);
    const Ran both = Qordd(std::string("decode ") + form + " " + record + " " + log);
    EXPECT_EQ(both.out, NamedFirst(one.out, "record", record) + "\n" + NamedFirst(four.out, "record log", log)) << form;
    EXPECT_EQ(both.err, one.err + four.err) << form;
    EXPECT_EQ(both.exit, std::max(one.exit, four.exit)) << form;
  }
  // The JSON of each already names its file, the summary its own; --anomalies lines
  // say theirs, as grep's do.
  for (const char* form : {"--json", "--jsonl --entries", "--summary --json", "--summary"}) {
    // Only the plain text summary has a blank line between files; in the JSON forms it would be an
    // extra line in the output.
    const std::string apart = std::string(form) == "--summary" ? "\n" : "";
    const Ran both = Qordd(std::string("decode ") + form + " " + record + " " + log);
    EXPECT_EQ(both.out, Qordd(std::string("decode ") + form + " " + record).out + apart +
                            Qordd(std::string("decode ") + form + " " + log).out)
        << form;
  }
  // The file name stands before each anomaly only when several files are given, as the run on one
  // log above has none. The log is named first here, so the lines must follow the command line's
  // order.
  const Ran anomalies = Qordd("decode --anomalies " + log + " " + record);
  EXPECT_EQ(anomalies.out, log + ": record 2, offset 18, 0x0901 error entry > code: !! 0x9999 is not an error code\n" +
                               record +
                               ": record 1, offset 18, 0x0901 error entry > code: !! 0x9999 is not an error code\n");
}

TEST(SeveralFiles, AnUnusableOneIsToldAndTheOthersStillDecoded) {
  const std::string record = Write("record.bin", kRecords[0]).string();
  // /dev/null as standard input gives an empty input, and the first path cannot be opened. The one
  // good record is sound, so the 2 comes from the unusable inputs. Its heading still carries its
  // name, because the number of files given decides that, not the number decoded.
  const Ran r = Qordd("decode --brief /nonexistent.bin - " + record, "/dev/null");
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.err,
            "qordd: /nonexistent.bin: cannot be read: No such file or directory\nqordd: standard input: is empty\n");
  EXPECT_EQ(r.out, NamedFirst(Qordd("decode --brief " + record).out, "record", record));
}

TEST(SeveralFiles, FollowTakesOneAndStandardInputIsReadOnce) {
  const std::string log = Write("four.log", kLog).string();
  const Ran follow = Qordd("decode --follow " + log + " " + log);
  EXPECT_EQ(follow.exit, 2);
  EXPECT_EQ(follow.err, "qordd: --follow: follows one record log: 2 files were given\n");
  // The log between the two dashes could be decoded, but the check comes first: nothing is printed
  // for any of the three.
  const Ran twice = Qordd("decode - " + log + " -", log);
  EXPECT_EQ(twice.exit, 2);
  EXPECT_EQ(twice.err, "qordd: standard input: is named more than once: it can be read only once\n");
  EXPECT_EQ(twice.out, "");
}

// --- JSON Lines

TEST(JsonLines, EachLineIsARecordOrWithEntriesAnEntryThatSaysWhoseItIs) {
  const fs::path log = Write("four.log", kLog);
  const Ran records = Qordd("decode --jsonl " + log.string());
  const Ran entries = Qordd("decode --jsonl --entries " + log.string());
  ASSERT_EQ(records.exit, 1);
  ASSERT_EQ(entries.exit, 1);
  std::istringstream recordLines(records.out), entryLines(entries.out);
  // The first record's offset, right behind the 12-byte log header. Each turn adds the 4 length
  // bytes and the record's size, giving 12, 76, 107 and 137.
  std::uint64_t offset = 12;
  for (std::size_t i = 0; i < kRecords.size(); ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(recordLines, line));
    const auto r = nlohmann::json::parse(line);
    EXPECT_EQ(r.at("form"), "record_line");
    EXPECT_EQ(r.at("index"), i + 1);
    EXPECT_EQ(r.at("log_offset"), offset);
    // Only the first record has a date and a time entry; the others must give null. The last two
    // digits of the time are hundredths, so 09070204 reads 09:07:02.04.
    EXPECT_EQ(r.at("timestamp"), i == 0 ? nlohmann::json("1993-03-05T09:07:02.04") : nlohmann::json());
    for (const auto& e : r.at("entries")) {
      ASSERT_TRUE(std::getline(entryLines, line));
      auto entry = nlohmann::json::parse(line);
      EXPECT_EQ(entry.at("form"), "entry_line");
      EXPECT_EQ(entry.at("record_index"), i + 1);
      EXPECT_EQ(entry.at("log_offset"), offset);
      // Without the members an entry line adds for itself, it must equal the entry in the record
      // line. Erasing a key that is absent does nothing, so this loop does not prove that "file"
      // or "schema_version" was there.
      for (const char* own : {"form", "record_index", "log_offset", "file", "schema_version"}) entry.erase(own);
      EXPECT_EQ(entry, e);  // the entry as the record holds it
    }
    offset += 4 + kRecords[i].size();
  }
  std::string rest;
  // Both outputs must be used up together, so neither form may print a line beyond the four
  // records or their ten entries.
  EXPECT_FALSE(std::getline(recordLines, rest));
  EXPECT_FALSE(std::getline(entryLines, rest));
}

// A record's line is out before the next record is written: nothing waits for the
// log's end. The test waits on what the binary printed, with a deadline, not on time.
TEST(JsonLines, ALogsLinesComeAsItsRecordsAreRead) {
  const fs::path fifo = Scratch() / "log.fifo", out = Scratch() / "lines";
  // A FIFO left by an earlier run would make mkfifo fail because the path exists.
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Written by the reader thread and read only after join(), so it needs no lock. It stays -1 if
  // the command did not exit normally.
  int exit = -1;
  // std::system returns only when the binary ends, and the binary waits on the FIFO this test has
  // yet to fill, so it needs a thread of its own.
  std::thread reader([&] {
    const std::string cmd = std::string(QORDD_BINARY) + " decode --jsonl " + fifo.string() + " >" + out.string();
    const int status = std::system(cmd.c_str());
    exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  });
  // Opening a FIFO for writing blocks until a reader has it open. The shell sets up the output
  // redirection before it starts the binary, so from here on the output file holds nothing from an
  // earlier run.
  std::ofstream writer(fifo, std::ios::binary);  // opens once the binary has the FIFO open
  writer << LogHeader() << Framed(kRecords[0]) << std::flush;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A whole line, not just some bytes, ends the wait. If none comes within 20 seconds, the loop
  // stops and the comparison below fails instead of hanging.
  while (Slurp(out).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  // This has to stay an EXPECT: an ASSERT would return while the thread is still joinable, and
  // destroying it then ends the whole test program.
  EXPECT_EQ(ShownBy(Slurp(out)), (Shown{{1, kAll1}})) << "the first line, before the log goes on";
  writer << Framed(kRecords[3]) << std::flush;
  // Closing the only writer gives the binary its end of file. It must come before join(), or each
  // side would wait for the other.
  writer.close();
  reader.join();
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(ShownBy(Slurp(out)), (Shown{{1, kAll1}, {2, kAll4}}));
}

TEST(JsonLines, TheTimestampIsNullUnlessTheDateAndTimeAreADayAndATimeOfDay) {
  // Each null case breaks one part and keeps the rest valid, so the check that failed can be told
  // from the case. The two valid ones include the last hundredth of a day, 23:59:59.99.
  const struct {
    std::string date, time;
    nlohmann::json timestamp;
  } cases[] = {
      {"19930305", "09070204", "1993-03-05T09:07:02.04"},
      {"19991231", "23595999", "1999-12-31T23:59:59.99"},
      {"19931305", "09070204", nullptr},  // month 13
      {"19930300", "09070204", nullptr},  // day 0
      {"19930305", "24000000", nullptr},  // hour 24
      {"19930305", "09600000", nullptr},  // minute 60
      {"1993030", "09070204", nullptr},   // not 8 digits: an anomaly
      {"", "", nullptr},                  // neither entry
  };
  for (const auto& c : cases) {
    std::string record = kMask;
    // An empty date leaves out both entries, so the last case is a record with only its mask. The
    // exit status is not checked below, since the seven-digit date is an anomaly while the other
    // dates are not.
    if (!c.date.empty()) record += Entry(0x0101, Text(c.date)) + Entry(0x0102, Text(c.time));
    const Ran r = Qordd("decode --jsonl " + Write("r.bin", record).string());
    EXPECT_EQ(nlohmann::json::parse(r.out).at("timestamp"), c.timestamp) << c.date << " " << c.time;
  }
}

TEST(JsonLines, FormatPrintsItsRecordAsOneLine) {
  const std::string probe = std::string(QORDD_SOURCE_DIR) + "/examples/raw/message-mx.json";
  const Ran r = Qordd("format --jsonl --key 0x0901 " + probe);
  ASSERT_EQ(r.exit, 0) << r.err;
  // The one record format delivers has index 1, as for a record file, and its log offset is null
  // because it lies in no log.
  EXPECT_EQ(ShownBy(r.out), (Shown{{1, {0x0901}}}));
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("file"), probe);
  EXPECT_TRUE(j.at("log_offset").is_null());
}

TEST(FormatFilters, ActOnTheRecordDeliveredAndKeepTheCallAndStatus) {
  const std::string mx = std::string(QORDD_SOURCE_DIR) + "/examples/raw/message-mx.json";
  // The driver copies the caller's subvector of one byte; a subvector has at least its length and key.
  const fs::path oneByte = Write(
      "one-byte.json",
      R"({"text": "t", "product": {"text": "P"}, "alert": {"form": "GA", "subvectors": [{"bytes": "01"}]}})");
  // Only the start and the end of the text are pinned: it must open with the report entry whatever
  // the filter, and end as given. In the third case the entry at 119 is 16 bytes long and ends at
  // 135, the record's size; its data starts 8 bytes later, at 127. The value 0x584d is "MX" with
  // the low byte first: 0x4d is M, 0x58 is X.
  const struct {
    std::string args;
    int exit;
    std::string tail;  // how the text ends
    std::string err = "";
  } cases[] = {
      {"--anomalies " + oneByte.string(), 1,
       "bytes delivered\nrecord 1, offset 5028, 0x0406 alert work area > subvector data > subvector at data +0: !! a "
       "subvector has at least its length and key bytes\n"},
      {"--anomalies " + mx, 0, "135 bytes delivered\n"},
      {"--error-code 0x0301 " + mx, 0,
       "record: 135 bytes, 1 of 8 entries shown\n"
       "offset length  key\n"
       "   119     16  0x0901 error entry: \"301584d\" [message block: eye-catcher not MG; section abandoned]\n"
       "   127      8    code: 0x0301 [message block: eye-catcher not MG; section abandoned]\n"
       "   127      8    value: 0x584d [eye-catcher \"MX\"]\n"},
      {"--record 2 " + mx, 1, "record: 135 bytes, 0 entries\n",
       "qordd: " + mx + ": record 2 asked for, 1 record there\n"},
  };
  for (const auto& c : cases) {
    const Ran r = Qordd("format " + c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args;
    EXPECT_TRUE(r.out.starts_with("report entry: ")) << r.out;
    EXPECT_TRUE(r.out.ends_with(c.tail)) << c.args << "\n" << r.out;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// --- standard input

TEST(StandardInput, DecodeReadsARecordOrALogFromAPipe) {
  const fs::path log = Write("four.log", kLog), record = Write("one.bin", kRecords[0]);
  for (const char* args : {"", "--json", "--brief", "--jsonl"}) {
    for (const fs::path& file : {log, record}) {
      const Ran fromFile = Qordd("decode " + std::string(args) + " " + file.string());
      const Ran fromPipe = Qordd("decode " + std::string(args) + " -", file.string());
      EXPECT_EQ(fromPipe.exit, fromFile.exit) << args << fromPipe.err;
      std::string expected = fromFile.out;
      // The name shown is the one given.
      for (std::size_t at; (at = expected.find(file.string())) != std::string::npos;)
        expected.replace(at, file.string().size(), "-");
      EXPECT_EQ(fromPipe.out, expected) << args;
      EXPECT_EQ(fromPipe.err, "") << args;
    }
  }
}

// Standard input that can be read again is read from where it stands: the bytes the
// caller read before the tool are not the tool's. Here they are a log of their own.
TEST(StandardInput, DecodeReadsASeekableInputFromWhereItStands) {
  const std::string skipped = Log({kRecords[3]});
  const fs::path both = Write("both.log", skipped + kLog), log = Write("four.log", kLog);
  // The braces put head and the tool under one redirection, so they share one file position. head
  // takes the 39 bytes of the first log, and the tool starts right at the second.
  const std::string skip = "{ head -c " + std::to_string(skipped.size()) + " >/dev/null; ";
  for (const char* args : {"", "--json", "--brief", "--jsonl", "--jsonl --entries", "--anomalies", "--summary"}) {
    // This run is the measure: the same log from its own beginning. Equal output means offsets
    // count from where the input stood, so record 2 is at 76, not at 39 + 76 = 115.
    const Ran alone = binrun::Qordd("decode " + std::string(args) + " -", binrun::After("", "< " + log.string()));
    const Ran after = binrun::Qordd("decode " + std::string(args) + " -",
                                    binrun::After(skip, "; } < " + both.string()));
    EXPECT_EQ(after.exit, alone.exit) << args;
    EXPECT_EQ(after.out, alone.out) << args;
    EXPECT_EQ(after.err, alone.err) << args;
  }
}

// A pipe is copied aside to be read twice; when it cannot be, the reason is told and
// nothing is decoded.
TEST(StandardInput, APipeThatCannotBeCopiedAsideSaysWhy) {
  const fs::path log = Write("four.log", kLog);
  // TMPDIR is set for the tool only, on its side of the pipe. The failure exits with 1, not with
  // the 2 that an unreadable file gets.
  const Ran r = binrun::Qordd("decode -", binrun::After("cat " + log.string() + " | TMPDIR=/nonexistent ", ""));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qordd: standard input: a record log is read twice, and it could not be copied aside: no temporary file "
            "could be made in /nonexistent: No such file or directory\n");
}

// A log cut short is told on standard error whatever the form of what is shown, and
// the text keeps its own line of it.
TEST(CutLog, IsToldOnStandardErrorInEveryForm) {
  const fs::path log = Write("cut.log", kLog + Word32(40).substr(0, 3));
  const std::string told = "qordd: " + log.string() + ": cut short: record 5 at offset " + std::to_string(kLog.size()) +
                           ": the log ends inside its length (3 of 4 bytes)\n";
  // Each selection here reaches the cut, --record 4- because its range is open at the end. The
  // message is compared whole, so it may appear only once.
  for (const char* args : {"", "--brief", "--json", "--jsonl", "--jsonl --entries", "--anomalies", "--record 4-",
                           "--summary", "--summary --json"}) {
    const Ran r = Qordd("decode " + std::string(args) + " " + log.string());
    EXPECT_EQ(r.exit, 1) << args;
    EXPECT_EQ(r.err, told) << args;
  }
  EXPECT_NE(Qordd("decode " + log.string()).out.find("!! log cut short: record 5 at offset "), std::string::npos);
  // A cut after the records asked for touches nothing shown.
  const Ran before = Qordd("decode --record 1 " + log.string());
  EXPECT_EQ(before.exit, 0);
  EXPECT_EQ(before.err, "");
}

// --- JSON Lines of what is wrong with a record as a whole, and of a format that
// delivered nothing

std::vector<nlohmann::json> LinesOf(const std::string& text) {
  // A line that is not valid JSON, an empty one included, makes parse throw and fails the calling
  // test.
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// With --entries, a record with marks of its own (not of an entry) gets a line of them
// after its entries' lines, so that what makes it unsound is shown.
TEST(JsonLines, EntriesTellWhatIsWrongWithTheRecordItself) {
  const std::string trailing = kRecords[0] + "abc";
  // Three bytes after a 60-byte record cannot hold an 8-byte entry header. In zero.log the two
  // entry lines come from record 1, and the problem line is about record 2, whose length stands at
  // 12 + 4 + 23 = 39. For a record file the log offset is null.
  struct Case {
    const char* what;
    std::string file;
    std::size_t entryLines;
    std::uint64_t index;
    nlohmann::json logOffset;
    std::string anomaly;  // the record's one mark; none for a sound record
  } cases[] = {
      {"trailing bytes", Write("trailing.bin", trailing).string(), 4, 1, nullptr,
       "cut short: 3 bytes at offset " + std::to_string(kRecords[0].size()) + " are less than an entry header"},
      {"a zero-length record", Write("zero.log", Log({kRecords[3], ""})).string(), 2, 2, 12 + 4 + kRecords[3].size(),
       "no entries: every record of the driver begins with its contents mask (key 0x0118)"},
      {"a sound record", Write("sound.bin", kRecords[0]).string(), 4, 1, nullptr, ""},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd("decode --jsonl --entries " + c.file);
    EXPECT_EQ(r.exit, c.anomaly.empty() ? 0 : 1) << c.what;
    const auto lines = LinesOf(r.out);
    // An ASSERT, because the lines are indexed right after; with fewer of them the loop would read
    // past the end.
    ASSERT_EQ(lines.size(), c.entryLines + (c.anomaly.empty() ? 0 : 1)) << c.what << r.out;
    for (std::size_t n = 0; n < c.entryLines; ++n) EXPECT_EQ(lines[n].at("form"), "entry_line") << c.what;
    if (c.anomaly.empty()) continue;
    const auto& problem = lines.back();
    EXPECT_EQ(problem.at("form"), "record_problem_line") << c.what;
    EXPECT_EQ(problem.at("record_index"), c.index) << c.what;
    EXPECT_EQ(problem.at("log_offset"), c.logOffset) << c.what;
    // Comparing against an array of one means the record has exactly this mark and no other.
    EXPECT_EQ(problem.at("anomalies"), nlohmann::json::array({c.anomaly})) << c.what;
    EXPECT_EQ(problem.at("sound"), false) << c.what;
  }
}

// format --jsonl that delivered nothing prints one line of its outcome: the call, the
// status, the READ, as --json has them, and no record.
TEST(JsonLines, AFormatThatDeliveredNothingPrintsItsOutcome) {
  const fs::path refused = Write("f3.json", R"({"function": 3, "text": "t", "product": {"text": "P"}})");
  // Function 3 is refused with status 5, with or without --entries. When the driver cannot write
  // the status at all, the line has null there.
  struct Case {
    std::string args;
    nlohmann::json status;
  } cases[] = {
      {"--jsonl " + refused.string(), 5},
      {"--jsonl --entries " + refused.string(), 5},
      {"--jsonl " + binrun::Example("raw/readonly-status.json"), nullptr},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd("format " + c.args);
    EXPECT_EQ(r.exit, 1) << c.args;
    const auto lines = LinesOf(r.out);
    ASSERT_EQ(lines.size(), 1u) << c.args << r.out;
    EXPECT_EQ(lines[0].at("form"), "format_line") << c.args;
    EXPECT_EQ(lines[0].at("status"), c.status) << c.args;
    EXPECT_EQ(lines[0].at("delivered"), false) << c.args;
    EXPECT_TRUE(lines[0].at("read").is_null()) << c.args;
    // The member is missing altogether here, unlike in the --json document of the same probe,
    // where "record" is present and null.
    EXPECT_FALSE(lines[0].contains("record")) << c.args;
  }
}

// --anomalies keeps a record whose only marks are its own, not of an entry: what it
// shows is not sound, whatever the form.
TEST(FilterAnomalies, KeepARecordWhoseOnlyMarksAreItsOwn) {
  const std::string trailing = "cut short: 3 bytes at offset " + std::to_string(kRecords[0].size()) +
                               " are less than an entry header";
  const std::string empty = "no entries: every record of the driver begins with its contents mask (key 0x0118)";
  // Both inputs start with the sound 60-byte record: one has three stray bytes after it, the other
  // a second record of length zero. No entry has a mark, so a filter that looked only at entries
  // would show nothing and exit with 0.
  const struct {
    fs::path file;
    std::string mark;
  } inputs[] = {{Write("trailing.bin", kRecords[0] + "abc"), trailing},
                {Write("zero.log", Log({kRecords[0], ""})), empty}};
  for (const auto& in : inputs) {
    for (const char* args : {"--anomalies", "--anomalies --json", "--anomalies --jsonl",
                             "--anomalies --jsonl --entries", "--anomalies --summary", "--anomalies --record 1-2"}) {
      const Ran r = Qordd("decode " + std::string(args) + " " + in.file.string());
      EXPECT_EQ(r.exit, 1) << args << " " << in.file;
      // A search, not an exact match, since the six forms differ around the mark. The marks hold
      // no quotes or backslashes, so JSON prints them unchanged and one string serves all forms.
      EXPECT_NE(r.out.find(in.mark), std::string::npos) << args << " " << in.file << "\n" << r.out;
    }
  }
}

}  // namespace
