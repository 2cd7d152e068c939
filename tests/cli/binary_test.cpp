// The qordd binary as a user runs it: bad input, the README's raw-image examples,
// golden outputs, and records that go through --output and --log and decode again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "binary_run.h"
#include "cli/input.h"
#include "cli/record_log.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// Runs the binary with every file it writes limited to `bytes` (whole 512-byte blocks),
// as a disk that fills would stop it: a write beyond fails with EFBIG. Its standard
// output goes through a pipe, which the limit does not touch.
Ran QorddWithFilesUpTo(std::size_t bytes, const std::string& args) {
  // The binary's output and error, its exit status and the helper's own results all pass through
  // files in the test's scratch directory. A second call in the same test overwrites them, so the
  // results are read back before returning.
  const fs::path dir = Scratch();
  // The subshell carries the limit and then becomes the binary, while `cat`, outside it, writes
  // the stdout file unlimited. `trap '' XFSZ` matters because an ignored signal stays ignored
  // across exec: without it the signal would end the binary before it could see EFBIG and report
  // it. `ulimit -f` is given blocks, so 4096 bytes become 8; a number that is not a multiple of
  // 512 is rounded down.
  const std::string cmd = "{ (ulimit -f " + std::to_string(bytes / 512) + " && trap '' XFSZ && exec " + QORDD_BINARY +
                          " " + args + " 2>" + (dir / "stderr").string() + " </dev/null); echo $? >" +
                          (dir / "exit").string() + "; } | cat >" + (dir / "stdout").string();
  // A pipeline's status is that of its last command, here `cat`. This line therefore checks only
  // that the plumbing worked; how the binary ended has to come from the `exit` file.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Ran r;
  // `stoi` stops at the newline that `echo` adds, and throws if the file is empty. A binary ended
  // by a signal shows here as the shell's 128 plus the signal number, not as the -1 that `Qordd`
  // gives, and `signal` stays 0.
  r.exit = std::stoi(Slurp(dir / "exit"));
  r.out = Slurp(dir / "stdout");
  r.err = Slurp(dir / "stderr");
  return r;
}

// Compares with a golden file; QORDD_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& actual, const std::string& golden) {
  // Goldens are read from, and rewritten in, the source tree and not the scratch directory, so an
  // update shows up as a change to the checked-in files.
  const fs::path p = fs::path(QORDD_TEST_DIR) / "golden" / golden;
  // Only the presence of the variable counts: set to 0 or to nothing, it still rewrites. The early
  // return means that nothing is compared in such a run, so the test passes whatever the output
  // was.
  if (std::getenv("QORDD_UPDATE_GOLDEN")) {
    std::ofstream(p, std::ios::binary) << actual;
    return;
  }
  // A golden file that does not exist reads as an empty string, so it fails here as a difference
  // unless the output is empty too.
  EXPECT_EQ(actual, Slurp(p)) << "golden " << p << " (QORDD_UPDATE_GOLDEN=1 rewrites it)";
}

// Turns the hexadecimal digits of an entry's data into the text before its first NUL: "515200"
// gives "QR". What follows the NUL is dropped, so tests that compare through this function do not
// see it. An odd last digit is ignored, and a pair that does not begin with a hexadecimal digit
// makes `stoi` throw.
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
  // The entries keep the order of the record, so comparing two of these vectors checks order and
  // number as well as contents. A null `record` makes `at` throw, which fails the calling test.
  std::vector<std::pair<unsigned, std::string>> out;
  for (const auto& e : j.at("record").at("entries"))
    out.emplace_back(e.at("key").get<unsigned>(), TextOf(e.at("data").get<std::string>()));
  return out;
}

// --- bad input: one line naming the file, the field and the problem; exit 2; nothing run

struct BadInput {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* what;
  // The subcommand the file is handed to: the same kind of fault is tried on probe files
  // (`format`), records (`decode`) and scenarios (`run`).
  const char* command;
  // The bytes of the file, which may hold NULs. Such a case must give its length to the string's
  // constructor: `{"text": "t"}` is 13 characters, so with the NUL at offset 13 and one more brace
  // the length is 15.
  std::string file;
  std::string line;        // after "qordd: FILE: "; a trailing "..." matches any rest
  bool directory = false;  // FILE is a directory, not a file holding `file`
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `BadInput`. It keeps a failing case's description to its name, where some of the files run to
// more than 4 MiB.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

// Completes a raw-image file: a valid call and the brace that closes the top-level object. Cases
// put their faulty part in front of it, so that the fault under test is the one there is to
// report.
const std::string kRawTail = R"("call": {"probe": "0100:0000"}})";
// The two fields a probe needs, without a closing brace, unlike `kRawTail`: the same text serves
// at the top level and inside a scenario's `probes`, and the case closes whatever it opened.
const std::string kProbeTail = R"("text": "t", "product": {"text": "P"})";

// `Nested(3)` is `[[[]]]`. The 65th array of `Nested(65)` is reached through 64 elements, hence a
// path of 64 `[0]`. Under `drivers[0].name` three levels are already open (the object, the array
// and the driver), so the value's first array is level 4 and level 65 lies 61 `[0]` further in.
std::string Nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Holds no state; it exists to give the table below its parameter type.
class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Runs one row of the table and checks the whole contract for unusable input: exit status 2,
// nothing on standard output, and exactly one line on standard error.
TEST_P(BadInputs, AreOneLineNamingFileFieldAndProblem) {
  const BadInput& c = GetParam();
  // The scratch directory itself serves as the directory case; otherwise the bytes go to the same
  // file name for each case, in a directory named after that case.
  const fs::path file = c.directory ? Scratch() : Write("input.json", c.file);
  const Ran r = Qordd(std::string(c.command) + " " + file.string());
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.out, "");
  std::string expected = "qordd: " + file.string() + ": " + c.line;
  // The dots are taken off and what remains must be a prefix of the message. A message that ends
  // in dots of its own, like that of the 64-level case, is therefore checked only up to them.
  if (expected.ends_with("...")) {
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(r.err.starts_with(expected)) << r.err;
    // A prefix match would let further lines through, so the newline is counted separately. The
    // exact comparison in the other branch needs no such count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    EXPECT_EQ(r.err, expected + "\n");
  }
}

// The numbers sit on the edges of their ranges. A selector's low two bits do not name another
// segment, so 0x0103 collides with 0x0100, while bit 2 selects the LDT, as in 0x0104. 0x00F8 is
// slot 31, one below the first slot allowed. A limit is the last offset, so limit 1 means 2 bytes.
// 70000 characters and a NUL make 70001 bytes. File sizes are built from the `cli` constants but
// the messages spell the numbers out, so a changed limit needs both changed.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInputs,
    ::testing::Values(
        BadInput{"not_json", "format", "{\"segments\": [}", "not valid JSON at line 1, column 15: ..."},
        BadInput{"not_an_object", "format", "[1]", "(top level): expected an object, found [1]"},
        BadInput{"unknown_field", "format", R"({"segments": [], "frob": 1, )" + kRawTail,
                 "frob: unknown field (known here: schema_version, form, clock, segments, call, read)"},
        BadInput{"unknown_segment_field", "format", R"({"segments": [{"selector": 256, "colour": 1}], )" + kRawTail,
                 "segments[0].colour: unknown field (known here: selector, limit, access, dpl, data)"},
        BadInput{"field_twice", "format",
                 R"({"segments": [{"selector": 256, "data": "00", "data": "01"}], )" + kRawTail,
                 "segments[0].data: field given twice"},
        BadInput{"selector_below_0100", "format", R"({"segments": [{"selector": "0x00F8", "data": "00"}], )" + kRawTail,
                 "segments[0].selector: 0x00F8 is below 0x0100: slots under 32 are the machine's own"},
        BadInput{
            "selector_twice", "format",
            R"({"segments": [{"selector": "0x0100", "data": "00"}, {"selector": "0x0103", "data": "00"}], )" + kRawTail,
            "segments[1].selector: 0x0103 is defined twice (also by segments[0])"},
        BadInput{"selector_in_the_ldt", "format", R"({"segments": [{"selector": "0x0104", "data": "00"}], )" + kRawTail,
                 "segments[0].selector: 0x0104 names the LDT; the caller's segments are GDT segments"},
        BadInput{"selector_out_of_range", "format", R"({"segments": [{"selector": 65536, "data": "00"}], )" + kRawTail,
                 "segments[0].selector: 65536 is out of range (0 to 65535)"},
        BadInput{"data_longer_than_segment", "format",
                 R"({"segments": [{"selector": "0x0100", "limit": 1, "data": "00 01 02"}], )" + kRawTail,
                 "segments[0].data: 3 bytes are longer than the segment (limit 0x0001, 2 bytes)"},
        BadInput{"no_size", "format", R"({"segments": [{"selector": "0x0100"}], )" + kRawTail,
                 "segments[0]: no data and no limit: the segment's size cannot be told"},
        BadInput{"hex_not_hex", "format", R"({"segments": [{"selector": "0x0100", "data": "4g"}], )" + kRawTail,
                 "segments[0].data: the hexadecimal digit at character 1 has no partner: bytes are digit pairs"},
        BadInput{"hex_odd", "format", R"({"segments": [{"selector": "0x0100", "data": "4d4"}], )" + kRawTail,
                 "segments[0].data: the hexadecimal digit at character 3 has no partner: bytes are digit pairs"},
        BadInput{"access", "format", R"({"segments": [{"selector": 256, "data": "00", "access": "rw"}], )" + kRawTail,
                 "segments[0].access: \"rw\" is not an access (data, readonly, code, execonly or system)"},
        BadInput{"dpl", "format", R"({"segments": [{"selector": 256, "data": "00", "dpl": 4}], )" + kRawTail,
                 "segments[0].dpl: 4 is out of range (0 to 3)"},
        BadInput{"pointer", "format", R"({"segments": [], "call": {"probe": "0100:00"}})",
                 "call.probe: \"0100:00\" is not a far pointer (\"SSSS:OOOO\", selector first, four hexadecimal digits "
                 "each; or null)"},
        BadInput{"no_probe", "format", R"({"segments": [], "call": {}})", "call: field \"probe\" is missing"},
        BadInput{"number_out_of_range", "format", R"({"segments": [], "call": {"probe": null, "function": 65536}})",
                 "call.function: 65536 is out of range (0 to 65535)"},
        BadInput{"hex_number_out_of_range", "format",
                 R"({"segments": [], "call": {"probe": null, "number": "0x100000000"}})",
                 "call.number: \"0x100000000\" is out of range (0 to 0xFFFFFFFF)"},
        BadInput{"negative_number", "format", R"({"segments": [], "call": {"probe": null, "number": -1}})",
                 "call.number: -1 is out of range (0 to 4294967295)"},
        BadInput{"number_not_a_number", "format", R"({"segments": [], "call": {"probe": null, "number": "12z"}})",
                 "call.number: \"12z\" is not a number (decimal digits, or hexadecimal digits after 0x)"},
        BadInput{"number_fraction", "format", R"({"segments": [], "call": {"probe": null, "number": 1.5}})",
                 "call.number: 1.5 is not a whole number"},
        BadInput{"read_count", "format", R"({"segments": [], "read": {"count": 0}, )" + kRawTail,
                 "read.count: 0 is out of range (1 to 65535): the reader needs a buffer"},
        BadInput{"clock", "format", R"({"clock": "1993-02-30T00:00:00", "segments": [], )" + kRawTail,
                 "clock: \"1993-02-30T00:00:00\" is not a date of the calendar"},
        BadInput{"probe_without_product", "format", R"({"text": "t"})", "(top level): field \"product\" is missing"},
        BadInput{"probe_text_with_nul", "format", R"({"text": "a\u0000b", "product": {"text": "P"}})",
                 "text: holds a NUL character; a text ends at its NUL"},
        BadInput{"product_text_too_long", "format", R"({"text": "t", "product": {"texts": ["", "12345", "", "", ""]}})",
                 "product.texts[1]: 5 characters do not fit the 5-byte slot with its NUL (at most 4)"},
        BadInput{"product_both_forms", "format", R"({"text": "t", "product": {"text": "P", "texts": []}})",
                 "product: give either \"text\" (short form, PX) or \"texts\" (long form, PI)"},
        BadInput{"ten_inserts", "format",
                 R"({"message": {"text": "m", "inserts": ["","","","","","","","","",""]}, )" + kProbeTail + "}",
                 "message.inserts: 10 elements, at most 9 may be given"},
        BadInput{"unknown_message_field", "format", R"({"message": {"text": "m", "insert": []}, )" + kProbeTail + "}",
                 "message.insert: unknown field (known here: text, number, inserts, optional_text, eyecatcher)"},
        BadInput{"alert_form", "format", R"({"alert": {"form": "XX"}, )" + kProbeTail + "}",
                 "alert.form: \"XX\" is not an alert form (GA, IN or AP)"},
        BadInput{"cause_kind", "format", R"({"alert": {"causes": [{"kind": "fatal"}]}, )" + kProbeTail + "}",
                 "alert.causes[0].kind: \"fatal\" is not a cause kind (failure, user, install, or a number)"},
        BadInput{"scenario_without_drivers", "run", R"({"drivers": []})",
                 "drivers: names no calling driver: nothing to run"},
        BadInput{"scenario_driver_without_probes", "run", R"({"drivers": [{"name": "A", "probes": []}]})",
                 "drivers[0].probes: no probes: this driver has nothing to run"},
        BadInput{
            "scenario_probe_clock", "run",
            R"({"drivers": [{"name": "A", "probes": [{"clock": "1993-03-05T09:07:02", )" + kProbeTail + "}]}]}",
            "drivers[0].probes[0].clock: unknown field (known here: function, number, text, product, message, error, "
            "alert, data)"},
        BadInput{"scenario_retry", "run",
                 R"({"drivers": [{"name": "A", "retry": "again", "probes": [{)" + kProbeTail + "}]}]}",
                 "drivers[0].retry: \"again\" is not a policy (\"drop\", or {\"tries\": N, \"pause_ms\": M})"},
        BadInput{"scenario_names_twice", "run",
                 R"({"drivers": [{"name": "A", "probes": [{)" + kProbeTail + R"(}]}, {"name": "A", "probes": [{)" +
                     kProbeTail + "}]}]}",
                 "drivers[1].name: \"A\" names two drivers"},
        // a number beyond a double, wherever it stands
        BadInput{"number_beyond_a_double", "format", R"({"text": 1e400})", "text: 1e400 is too large a number to read"},
        BadInput{"number_beyond_a_double_in_a_segment", "format", R"({"segments": [{"selector": 8E0499}]})",
                 "segments[0].selector: 8E0499 is too large a number to read"},
        BadInput{"number_beyond_a_double_in_a_scenario", "run", R"({"drivers": [{"name": "A", "repeat": -1e400}]})",
                 "drivers[0].repeat: -1e400 is too large a number to read"},
        BadInput{"whole_number_beyond_64_bits", "format",
                 R"({"segments": [], "call": {"probe": null, "number": 99999999999999999999}})",
                 "call.number: 1e+20 is out of range (0 to 4294967295)"},
        // nesting: 64 levels are read (and the value shown cut), 65 are not
        BadInput{"nested_64_levels", "format", Nested(64),
                 "(top level): expected an object, found " + Nested(64).substr(0, 60) + "..."},
        BadInput{"nested_65_levels", "format", Nested(65), Repeat("[0]", 64) + ": nested deeper than 64 levels"},
        BadInput{"nested_65_levels_in_a_scenario", "run", R"({"drivers": [{"name": )" + Nested(65) + "}]}",
                 "drivers[0].name" + Repeat("[0]", 61) + ": nested deeper than 64 levels"},
        // what the file is, before what it says
        BadInput{"nul_byte", "format", std::string("{\"text\": \"t\"}\0{", 15), "holds a NUL byte at offset 13"},
        BadInput{"nul_byte_in_a_scenario", "run", std::string("\0", 1), "holds a NUL byte at offset 0"},
        BadInput{"empty_probe_file", "format", "", "is empty"}, BadInput{"empty_record", "decode", "", "is empty"},
        BadInput{"empty_scenario", "run", "", "is empty"},
        BadInput{"directory_as_probe_file", "format", "", "is a directory", true},
        BadInput{"directory_as_record", "decode", "", "is a directory", true},
        BadInput{"directory_as_scenario", "run", "", "is a directory", true},
        BadInput{"probe_file_over_its_limit", "format", std::string(cli::kProbeFileLimit.most + 1, ' '),
                 "holds more than 4194304 bytes: a probe file is at most 4 MiB"},
        BadInput{"record_over_its_limit", "decode", std::string(cli::kRecordMost + 1, '\0'),
                 "holds more than 65535 bytes: a record is at most 65535 bytes"},
        BadInput{"scenario_over_its_limit", "run", std::string(cli::kScenarioFileLimit.most + 1, ' '),
                 "holds more than 4194304 bytes: a scenario file is at most 4 MiB"},
        // each field one range, and what is echoed cut and printable
        BadInput{"read_count_above", "format", R"({"segments": [], "read": {"count": 70000}, )" + kRawTail,
                 "read.count: 70000 is out of range (1 to 65535)"},
        BadInput{"scenario_tries_above", "run",
                 R"({"drivers": [{"name": "A", "retry": {"tries": 1000001}, "probes": [{)" + kProbeTail + "}]}]}",
                 "drivers[0].retry.tries: 1000001 is out of range (1 to 1000000)"},
        BadInput{"scenario_tries_zero", "run",
                 R"({"drivers": [{"name": "A", "retry": {"tries": 0}, "probes": [{)" + kProbeTail + "}]}]}",
                 "drivers[0].retry.tries: 0 is out of range (1 to 1000000): a probe is tried at least once"},
        BadInput{"long_value_cut", "format", R"({"clock": ")" + std::string(1000, 'a') + R"(", )" + kProbeTail + "}",
                 "clock: \"" + std::string(60, 'a') +
                     "\"... is not a date and time (\"YYYY-MM-DDTHH:MM:SS\", optionally with \".hh\" hundredths)"},
        BadInput{"control_character_in_a_driver_name", "run",
                 R"({"drivers": [{"name": "A\u001b[2J", "probes": [{)" + kProbeTail + "}]}]}",
                 "drivers[0].name: \"A\\x1b[2J\": a driver's name is 1 to 16 printable ASCII characters"},
        BadInput{"control_character_in_a_field_name", "format", R"({"te\u0007xt": "t"})",
                 "te\\x07xt: unknown field (known here: function, number, text, product, message, error, alert, data, "
                 "clock, read)"},
        BadInput{"control_character_echoed_from_a_value", "format",
                 R"({"alert": {"form": "\u001bXX"}, )" + kProbeTail + "}",
                 "alert.form: \"\\x1bXX\" is not an alert form (GA, IN or AP)"},
        // a block too big for a segment is named by the field it was made from
        BadInput{"text_too_long_for_a_segment", "format",
                 R"({"text": ")" + std::string(70000, 't') + R"(", "product": {"text": "P"}})",
                 "text: its block is 70001 bytes, more than a segment holds (65536)"},
        BadInput{"counted_data_too_long_for_a_segment", "format",
                 R"({"error": {"data": ")" + std::string(2 * 65535, '0') + R"("}, )" + kProbeTail + "}",
                 "error.data: 65535 bytes, at most 65534: with their 2-byte count they fill one segment"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.what); });

// The path is absolute and absent, so the three commands meet the same system error and must word
// it alike.
TEST(BadInput, AFileThatCannotBeReadIsUnusable) {
  for (const char* command : {"format", "decode", "run"}) {
    const Ran r = Qordd(std::string(command) + " /nonexistent/probe.json");
    EXPECT_EQ(r.exit, 2) << command;
    EXPECT_EQ(r.err, "qordd: /nonexistent/probe.json: cannot be read: No such file or directory\n") << command;
  }
  // With no file named at all the status is again 2. The wording is not checked here.
  const Ran usage = Qordd("format");
  EXPECT_EQ(usage.exit, 2);
}

// A fifo has no size that tells it is empty, so this can be found out only by reading to the end.
TEST(BadInput, AFifoThatYieldsNothingIsEmpty) {
  const fs::path fifo = Scratch() / "fifo";
  // `mkfifo` fails if the name exists. The directory is named by process and test, so a test
  // repeated within one process finds its earlier fifo there.
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const char* command : {"format", "decode", "run"}) {
    // The writer's open returns once qordd has opened the other end; it then closes
    // without writing a byte.
    std::thread writer([&] { ::close(::open(fifo.c_str(), O_WRONLY)); });
    // Opening a fifo blocks until the other end is opened too, and `Qordd` does not return before
    // the binary ends. The writer therefore needs a thread of its own, started first.
    const Ran r = Qordd(std::string(command) + " " + fifo.string());
    // The thread must be joined before it goes out of scope, or the program terminates. If a
    // command ended without opening the fifo, the writer would still be blocked in `open` and this
    // would wait for it.
    writer.join();
    EXPECT_EQ(r.exit, 2) << command;
    EXPECT_EQ(r.err, "qordd: " + fifo.string() + ": is empty\n") << command;
  }
}

// The counterpart of the `record_over_its_limit` case: one byte fewer, and the file must get past
// the size check. Exit status 1 with a decoded record tells this from a refusal, which is 2.
TEST(BadInput, ARecordAtItsLimitIsDecodedNotRefused) {
  const Ran r = Qordd("decode --brief " + Write("record.bin", std::string(cli::kRecordMost, '\0')).string());
  EXPECT_EQ(r.exit, 1) << r.err;  // a record of zero-length entries: decoded, and not sound
  EXPECT_TRUE(r.out.starts_with("record: 65535 bytes")) << r.out.substr(0, 200);
}

// --- the raw-image examples of docs/probe-files.md give exactly the records the driver formats

TEST(RawExamples, GiveExactlyTheirRecords) {
  using E = std::vector<std::pair<unsigned, std::string>>;
  // The expected texts of keys 0x0101 and 0x0102: year, month and day, then hours, minutes,
  // seconds and hundredths, so that 09:07:02.04 reads 09070204.
  const std::string date = "19930305", time = "09070204";
  struct Case {
    const char* file;
    // The complete record in its order; an entry too many, missing or moved fails the comparison
    // as much as a wrong text does.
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
  // The checks in the loop do not stop the test, so one example that differs does not hide the
  // others. Output that is no JSON at all does end it, since `parse` throws.
  for (const Case& c : cases) {
    const Ran r = Qordd("format --json " + Example(c.file));
    EXPECT_EQ(r.exit, 0) << c.file << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("status"), 0);
    EXPECT_EQ(Entries(j), c.entries) << c.file;
  }
}

// Compares two examples that differ in their alert section, and looks both at the mask in the
// first entry and at which entries follow.
TEST(RawExamples, TheContentsMaskFollowsTheSectionPointers) {
  const Ran all = Qordd("format --json " + Example("raw/all-sections.json"));
  const Ran empty = Qordd("format --json " + Example("raw/all-sections-empty-alert.json"));
  // Both must have succeeded before the output is parsed; otherwise the test would end in a parse
  // error that hides the exit status.
  ASSERT_EQ(all.exit, 0);
  ASSERT_EQ(empty.exit, 0);
  const auto a = nlohmann::json::parse(all.out), e = nlohmann::json::parse(empty.out);
  EXPECT_EQ(Entries(a).front(), (std::pair<unsigned, std::string>{0x0118, "13f"}));
  // The mask differs from the other example's in a single bit: 0x33f less 0x13f is 0x200.
  EXPECT_EQ(Entries(e).front(), (std::pair<unsigned, std::string>{0x0118, "33f"}));
  // Gives a copy of the first entry with this key, or a null value when the record has none.
  // Asking a null value for its `length` throws, so a missing entry fails the length checks too.
  auto find = [](const nlohmann::json& j, unsigned key) {
    for (const auto& entry : j.at("record").at("entries"))
      if (entry.at("key") == key) return entry;
    return nlohmann::json();
  };
  EXPECT_EQ(find(a, 0x0406).at("length"), 9519);
  EXPECT_EQ(find(e, 0x0401).at("length"), 8);
  // The null here is what `find` returns for an absent key: with the empty alert the record has no
  // such entry at all, not one of length zero.
  EXPECT_TRUE(find(e, 0x0406).is_null());
}

// A null status and status 0 must stay distinct: 0 says that the driver reported success, null
// that there is no status to show. The answer 5 is reported in a field of its own, and neither a
// read nor a record follows.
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
  // Looks for the exact pair of key and text wherever it stands, so the test does not depend on
  // the entries around it.
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::pair<unsigned, std::string>{0x0500, "1"}), entries.end());
}

// Guards the shipped examples against changes in the file format: a field renamed or refused would
// turn up here as exit status 2. What they print is checked only for the word that heads a run's
// totals.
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
  // The probe sets its own clock, so the output does not change with the time of the run. The path
  // of the file holds the process number and so must not appear in the output either, or the
  // golden could not match twice.
  const Ran r = Qordd("format " + file.string());
  EXPECT_EQ(r.exit, 0);
  ExpectGolden(r.out, "format-message-mx.txt");
}

TEST(Golden, DecodeShowsTheAlertWorkAreaFieldByField) {
  // a record the driver delivered for examples/probe-alert.json
  const std::string fixture = std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin";
  // The record is a stored file, not one formatted on the spot, so a change in what `format`
  // produces cannot shift this golden.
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
  // The bytes hold NULs, hence the explicit 27: 8 + 8 for the first entry, 8 + 3 for the second.
  // An entry's length counts its own 8-byte header, so the first one's 16 is right, while the
  // second claims 64 where 11 bytes are left.
  const fs::path file = Write("record.bin", bytes);
  const Ran r = Qordd("decode " + file.string());
  // Status 1, not 2: the file could be read and was decoded in part, so the output up to the fault
  // is still wanted and is compared in full.
  EXPECT_EQ(r.exit, 1);
  ExpectGolden(r.out, "decode-malformed.txt");
}

// --- what format delivers, and what run logs, decodes to the same entries

TEST(RoundTrip, DecodeOfFormatOutputShowsTheEntriesFormatShowed) {
  const fs::path record = Scratch() / "record.bin";
  // With `--output` the record goes to the file while the JSON still goes to standard output, so
  // one run gives both sides of the comparison.
  const Ran f = Qordd("format --json --output " + record.string() + " " + Example("probe-alert.json"));
  ASSERT_EQ(f.exit, 0) << f.err;
  const Ran d = Qordd("decode --json " + record.string());
  ASSERT_EQ(d.exit, 0) << d.err;
  const auto fj = nlohmann::json::parse(f.out), dj = nlohmann::json::parse(d.out);
  // Compares the whole `record` object, not just keys and texts, so the two commands must describe
  // the same bytes in the same way.
  EXPECT_EQ(fj.at("record"), dj.at("record"));
  // The length shown must also be that of the file: nothing is put before or after the record.
  EXPECT_EQ(fs::file_size(record), fj.at("record").at("length").get<std::size_t>());
}

// The records a run printed, or a decode of its log printed, one block of entry lines
// each, without the record column that begins each line of a log's record.
std::vector<std::string> RecordBlocks(const std::string& text) {
  // Reads line by line in two states, between records and inside one. A heading opens a block, a
  // blank line closes it, and lines outside a block, such as summaries, are dropped.
  std::vector<std::string> blocks;
  std::istringstream in(text);
  std::string line;
  bool inside = false, column = false;
  while (std::getline(in, line)) {
    // The digit after "record " is what marks a heading. It keeps out "record log: ..." and the
    // column heading "record offset", which begin the same way. The length is tested first, so
    // that `line[7]` is a character of the line.
    if (line.starts_with("record ") && line.size() > 7 && std::isdigit(static_cast<unsigned char>(line[7]))) {
      // The block's first line thus begins with ": ", followed by the record's size, which the
      // full-disk test below reads from there. A heading without ": " would make `substr` throw.
      blocks.emplace_back(line.substr(line.find(": ")));  // without the record's number and log offset
      inside = true;
      column = false;
    } else if (line.empty()) {
      inside = false;
    } else if (inside) {
      // The flag is set before the line is added, so the column heading loses its first 7
      // characters as well and becomes "offset...", as a run prints it. The flag is cleared at the
      // next heading.
      if (line.starts_with("record offset")) column = true;
      blocks.back() += "\n" + (column ? line.substr(7) : line);
    }
  }
  return blocks;
}

// Two drivers compete, so the number of records may differ between runs. The test asks for a
// minimum and otherwise compares the run with its own log.
TEST(RoundTrip, DecodeOfARunsLogShowsTheRecordsTheRunPrinted) {
  const fs::path log = Scratch() / "run.log";
  const Ran run = Qordd("run " + Example("scenario-two-drivers.json") + " --log " + log.string());
  ASSERT_EQ(run.exit, 0) << run.err;
  const Ran decode = Qordd("decode --brief " + log.string());
  ASSERT_EQ(decode.exit, 0) << decode.err;
  const auto printed = RecordBlocks(run.out), decoded = RecordBlocks(decode.out);
  EXPECT_GE(printed.size(), 5u);  // NET03 drops its probe when it meets a waiting record
  // The blocks are compared in order, so the log must hold the records in the sequence in which
  // the run printed them.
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
  // Counted from the undamaged log, because the number of records is not fixed from one run to the
  // next; the expectations below are all relative to it.
  const std::size_t n = RecordBlocks(Qordd("decode " + log.string()).out).size();
  ASSERT_GE(n, 2u);
  for (std::size_t cut : {std::size_t{1}, std::size_t{60}}) {  // inside the last record's bytes
    // Each round rewrites the same file, which opening it for writing truncates first.
    const fs::path shorter = Write("cut.log", whole.substr(0, whole.size() - cut));
    const Ran r = Qordd("decode " + shorter.string());
    EXPECT_EQ(r.exit, 1) << cut;
    // A log cut anywhere inside its last record must still give the n - 1 before it, name record n
    // as the broken one, and exit with 1.
    EXPECT_NE(r.out.find("record log: version 1, " + std::to_string(n - 1) + " whole records"), std::string::npos)
        << cut << r.out;
    EXPECT_NE(r.out.find("!! log cut short: record " + std::to_string(n) + " at offset"), std::string::npos) << cut;
    EXPECT_EQ(RecordBlocks(r.out).size(), n - 1) << cut;
  }
  std::string other = whole;
  // The log begins with 8 characters, followed by its version as a 4-byte little-endian number, so
  // index 8 is the version's lowest byte: 1 becomes 2.
  other[8] = 2;
  const Ran version = Qordd("decode " + Write("v2.log", other).string());
  // An unknown version is refused with 2, like other unusable input, instead of being decoded in
  // part like a log cut short.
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
  // The third byte of the first record's little-endian length counts units of 65536. Setting it to
  // 1 makes the length at least 65536, one more than the 65535 a record may have, whatever the
  // lower bytes say.
  unframed[cli::kLogHeader + 2] = 1;
  // Covers the ways a log can end: whole, cut inside its last record, nothing after the header,
  // and broken at its first record. The header alone is a sound log of no records.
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
    // Must hold before the loop below goes through the elements by index.
    ASSERT_EQ(j.at("records").size(), c.records);
    // Indices in the output count from 1, as the record numbers in the messages do.
    for (std::size_t i = 0; i < c.records; ++i) EXPECT_EQ(j.at("records")[i].at("index"), i + 1);
    if (c.cutShort.empty()) {
      // The field is there in either case, and null when the log ends properly; `at` would throw
      // if it were left out.
      EXPECT_TRUE(j.at("cut_short").is_null());
    } else {
      EXPECT_TRUE(j.at("cut_short").get<std::string>().starts_with(c.cutShort)) << j.at("cut_short");
    }
  }
}

// --- statuses and the rest of format

TEST(Format, AReaderBufferShorterThanTheRecordGetsNothingAndNothingIsWritten) {
  const std::string probe = Slurp(Example("raw/no-sections.json"));
  // Cuts the example at its last closing brace and puts the `read` section and a new brace in its
  // place. The example must not have a `read` of its own, since a field given twice is refused.
  const fs::path file = Write("short.json", probe.substr(0, probe.rfind('}')) + R"(, "read": {"count": 10}})");
  const fs::path out = Scratch() / "record.bin";
  // A file left by an earlier pass of this test in the same process would defeat the check at the
  // end that none was written.
  fs::remove(out);
  const Ran r = Qordd("format --json --output " + out.string() + " " + file.string());
  EXPECT_EQ(r.exit, 1);
  const auto j = nlohmann::json::parse(r.out);
  // Two statuses are at play: the submission succeeded, and it is the read into the 10-byte buffer
  // that fails. The exit status follows the read, and the output file is not even created.
  EXPECT_EQ(j.at("status"), 0);
  EXPECT_EQ(j.at("read").at("status"), 0x8113);
  EXPECT_FALSE(j.at("delivered"));
  EXPECT_FALSE(fs::exists(out));
}

TEST(Format, DiagnosticsListTheAlertBuildersReportsInOrder) {
  const Ran r = Qordd("format --json --diagnostics " + Example("probe-alert.json"));
  ASSERT_EQ(r.exit, 0);
  const auto d = nlohmann::json::parse(r.out).at("diagnostics");
  // Must hold before `d[0]` is used: on a constant JSON array that access is not checked.
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].at("code"), 0x0714);  // 0xD000 found too few qualifiers, 0xA000 took one: one left over
  EXPECT_EQ(d[0].at("value"), 0x0102);
  const Ran none = Qordd("format --json " + Example("probe-alert.json"));
  // Without the option the field stays, as null, so a reader can tell "not asked for" from an
  // empty list.
  EXPECT_TRUE(nlohmann::json::parse(none.out).at("diagnostics").is_null());
}

// Unlike the example with the unwritable status, here the driver's 5 does arrive in `status`; what
// the two share is that no read follows.
TEST(Format, AFunctionCodeOtherThanOneIsRefusedWithFiveAndNothingIsRead) {
  const fs::path file = Write("f3.json", R"({"function": 3, "text": "t", "product": {"text": "P"}})");
  const Ran r = Qordd("format --json " + file.string());
  EXPECT_EQ(r.exit, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("status"), 5);
  EXPECT_TRUE(j.at("read").is_null());
}

TEST(Run, DriversThatDropUnderContentionStillEndTheRunWithEveryAcceptedRecordDelivered) {
  // Six drivers named D0 to D5, since names must differ, each submitting one probe 20 times and
  // giving up at the first refusal by contention. How many get through is left to the run.
  std::string drivers;
  for (int i = 0; i < 6; ++i)
    drivers += std::string(i ? "," : "") + R"({"name": "D)" + std::to_string(i) +
               R"(", "retry": "drop", "repeat": 20, "probes": [{"text": "t", "product": {"text": "P"}}]})";
  const fs::path file = Write("drop.json", R"({"drivers": [)" + drivers + "]}");
  const fs::path log = Scratch() / "drop.log";
  const Ran r = Qordd("run " + file.string() + " --log " + log.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  // The spaces are part of the search, so that the row of the table is found and not the word
  // elsewhere in the output.
  const auto total = r.out.find("  total ");
  ASSERT_NE(total, std::string::npos);
  std::istringstream row(r.out.substr(total));
  std::string name;
  unsigned long long submitted = 0, calls = 0, accepted = 0, dropped = 0, refused = 0;
  // Reads the row by white space in the order of the table's columns. If a number cannot be read,
  // it and those after it do not get their values, and the sums below fail.
  row >> name >> submitted >> calls >> accepted >> dropped >> refused;
  EXPECT_EQ(submitted, 120u);
  // 6 drivers times 20 probes is 120. Accepted and dropped together must account for them, which
  // leaves no room for a probe refused for another reason or lost.
  EXPECT_EQ(accepted + dropped, 120u);
  // Ends at "record" without an s, so that the text also fits a run that delivered a single one.
  EXPECT_NE(r.out.find("delivered: " + std::to_string(accepted) + " record"), std::string::npos);
  const Ran decoded = Qordd("decode " + log.string());
  EXPECT_EQ(RecordBlocks(decoded.out).size(), accepted);
}

// --- output that cannot be written: told in one line, and the command is not done

TEST(Output, AStandardOutputThatCannotBeWrittenIsToldAndTheCommandIsNotDone) {
  // Each command is tried against a device that takes no bytes, a closed descriptor, or both. The
  // plain and JSON forms must both notice, even where the failure shows only when buffered output
  // is flushed.
  const std::string record = std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin";
  struct Case {
    std::string args, out, reason;
  } cases[] = {
      {"format " + Example("probe-alert.json"), ">/dev/full", "No space left on device"},
      {"format --json " + Example("probe-alert.json"), ">&-", "Bad file descriptor"},
      {"decode " + record, ">/dev/full", "No space left on device"},
      {"decode --json " + record, ">&-", "Bad file descriptor"},
      {"run " + Example("scenario-two-drivers.json"), ">/dev/full", "No space left on device"},
      {"run " + Example("scenario-two-drivers.json"), ">&-", "Bad file descriptor"},
      {"--help", ">/dev/full", "No space left on device"},  // written only at the final close
  };
  for (const Case& c : cases) {
    const Ran r = Qordd(c.args, StdoutTo(c.out));
    // Status 1, as the input was good: 2 is kept for input that cannot be used.
    EXPECT_EQ(r.exit, 1) << c.args << " " << c.out;
    // An exact match, so the failure is told once, however many writes met it.
    EXPECT_EQ(r.err, "qordd: standard output: " + c.reason + "\n") << c.args << " " << c.out;
  }
}

// One driver whose every probe is accepted and delivered, each record of the same size.
fs::path TwentyProbes() {
  // A single driver with the most tries allowed and no pause, so none of its probes is dropped.
  // The clock is fixed and the probes are identical; the full-disk test relies on the equal record
  // sizes to work out how many fit.
  return Write("twenty.json", R"({"clock": "1993-03-05T09:07:02.04", "drivers": [{"name": "ONE", "repeat": 20,
    "retry": {"tries": 1000000, "pause_ms": 0}, "probes": [{"text": "t", "product": {"text": "P"}}]}]})");
}

TEST(Output, WithStandardOutputClosedTheLogStillHoldsEveryRecordAndNothingElse) {
  // A closed descriptor 1 would otherwise be the log's, and the printed records would go into it.
  const fs::path log = Scratch() / "closed.log";
  // The log is the run's real product here: the command exits with 1 over its standard output, yet
  // must go on delivering and logging to the end.
  const Ran run = Qordd("run " + TwentyProbes().string() + " --log " + log.string(), StdoutTo(">&-"));
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.err, "qordd: standard output: Bad file descriptor\n");
  const Ran decoded = Qordd("decode --brief " + log.string());
  EXPECT_EQ(decoded.exit, 0) << decoded.out;
  // The exact count at the start shows that none is missing, and the exit status 0 above that no
  // printed text has got in between the records.
  EXPECT_TRUE(decoded.out.starts_with("record log: version 1, 20 whole records\n")) << decoded.out;
}

TEST(Output, AFormatOutputThatCannotBeWrittenLeavesNothingAndNamesTheReason) {
  const fs::path folder = Scratch() / "out";
  // Starts from nothing, so that files of an earlier pass in the same process do not enter the
  // listing taken below.
  fs::remove_all(folder);
  fs::create_directories(folder / "a-folder");
  const fs::path earlier = folder / "earlier.bin";
  std::ofstream(earlier, std::ios::binary) << "an earlier record";
  // Lists the names directly in the folder. They are sorted because the iterator's order is
  // unspecified and two listings are compared.
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The state each case must leave behind: the folder `a-folder` and `earlier.bin`, nothing else.
  const auto before = entries();
  const std::string probe = " " + Example("probe-alert.json");  // a 9,657-byte record
  struct Case {
    const char* what;
    fs::path path;
    std::size_t fileLimit;  // 0: none
    std::string reason;
  } cases[] = {
      {"a device that is full", "/dev/full", 0, "No space left on device"},
      {"a folder", folder / "a-folder", 0, "Is a directory"},
      {"in a folder that does not exist", folder / "missing" / "record.bin", 0, "No such file or directory"},
      {"a new file on a disk that fills", folder / "record.bin", 4096, "File too large"},
      {"over an earlier file, on a disk that fills", earlier, 4096, "File too large"},
  };
  for (const Case& c : cases) {
    const std::string args = "format --output " + c.path.string() + probe;
    // The limit of 4096 bytes is below the record's 9,657, so the write starts and then fails
    // midway. The helpers' own files lie in the scratch directory above `folder`, so they do not
    // disturb the listing.
    const Ran r = c.fileLimit ? QorddWithFilesUpTo(c.fileLimit, args) : Qordd(args, StdoutTo(">/dev/null"));
    EXPECT_EQ(r.exit, 1) << c.what;
    EXPECT_EQ(r.err, "qordd: " + c.path.string() + ": cannot be written: " + c.reason + "\n") << c.what;
    EXPECT_EQ(entries(), before) << c.what << ": no temporary file and no partial record is left";
    // The contents are checked as well as the name: truncating the old file and then failing would
    // leave the listing unchanged but lose the earlier record.
    EXPECT_EQ(Slurp(earlier), "an earlier record") << c.what;
  }
}

TEST(Output, AFormatOutputInAFolderThatCannotBeWrittenLeavesNothing) {
  // The permission bits do not hold root back, so the write would succeed and there would be
  // nothing to test.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a folder of mode 0555";
  const fs::path folder = Scratch() / "readonly";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const Ran r = Qordd("format --output " + (folder / "record.bin").string() + " " + Example("probe-alert.json"),
                      StdoutTo(">/dev/null"));
  // Given back before the checks, so that even if one fails, the cleanup at exit can delete
  // whatever was left inside.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "qordd: " + (folder / "record.bin").string() + ": cannot be written: Permission denied\n");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(Output, ARunWhoseLogMeetsAFullDiskLogsItsFirstRecordsWholeAndSaysWhereItStopped) {
  const fs::path log = Scratch() / "full.log";
  // Two blocks of 512 bytes: room for the log's header and some of the twenty records, but not for
  // all of them.
  const std::size_t limit = 1024;
  const Ran run = QorddWithFilesUpTo(limit, "run " + TwentyProbes().string() + " --log " + log.string());
  const auto printed = RecordBlocks(run.out);
  ASSERT_EQ(printed.size(), 20u) << "every record is still delivered and printed";
  // The block begins with ": N bytes", so the number starts at index 2, and `stoul` stops at the
  // space after it.
  const std::size_t size = std::stoul(printed[0].substr(2));  // ": N bytes, ..."
  // 12 bytes of header, then for each record a 4-byte length and its bytes; the division rounds
  // down to whole records. With records of 100 bytes it would be (1024 - 12) / 104 = 9, and the
  // log would end at 12 + 9 * 104 = 948 bytes.
  const std::size_t logged = (limit - 12) / (4 + size);       // the header, then whole records up to the limit
  // If all twenty fitted, the limit would not be met and the checks below would prove nothing.
  ASSERT_LT(logged, 20u);
  EXPECT_EQ(run.exit, 1);
  // Records are numbered from 1, so the first that did not fit is `logged + 1`.
  EXPECT_EQ(run.err, "qordd: " + log.string() + ": logging stopped at record " + std::to_string(logged + 1) +
                         ": File too large\n");
  EXPECT_NE(run.out.find("delivered: 20 records, logged " + std::to_string(logged) + " of 20 to " + log.string()),
            std::string::npos)
      << run.out;
  EXPECT_EQ(fs::file_size(log), 12 + logged * (4 + size)) << "cut back to its last whole record";
  const Ran decoded = Qordd("decode --brief " + log.string());
  // Because the partial record is gone from its end, the log decodes as a sound one, not as one
  // cut short.
  EXPECT_EQ(decoded.exit, 0) << decoded.out;
  // What was logged must be the first records printed, in order and without a gap, not just the
  // right number of them.
  EXPECT_EQ(RecordBlocks(decoded.out),
            std::vector<std::string>(printed.begin(), printed.begin() + static_cast<std::ptrdiff_t>(logged)));
}

// --- records that are not the driver's: not sound, whatever the command

TEST(Verdicts, RecordsWithoutTheirContentsMaskFirstAreNotSound) {
  // The four bytes of a number, lowest first, as lengths, keys and the log's version are stored:
  // `le32(10)` is 0A 00 00 00. The cast keeps the low byte of the shifted value.
  auto le32 = [](std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return b;
  };
  const std::string logHeader = std::string("QORDDLOG") + le32(1);
  // The first case is framed correctly and not cut short, yet its two records have no entries. In
  // the second the length 10 is 4 for itself, 4 for the key and 2 for the text with its NUL, so
  // the entry is well formed and only its key is wrong for the first place.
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
    // Text and JSON output must reach the same verdict, so each input is decoded both ways.
    for (const char* json : {"", "--json "}) {
      const Ran r = Qordd(std::string("decode ") + json + Write("record.bin", c.bytes).string());
      EXPECT_EQ(r.exit, 1) << c.what << " " << json;
      if (*json) {
        const auto j = nlohmann::json::parse(r.out);  // a log, or a record file
        // A log's JSON has its own `sound` next to `records`; a single record's stands inside
        // `record`. The presence of `records` decides where to look.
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
  // The read succeeded and the record was handed over, so neither status shows the fault. It comes
  // out when the delivered bytes are decoded for display, and that alone turns the exit status to
  // 1.
  EXPECT_NE(r.out.find("READ: status 0x0100, "), std::string::npos) << "delivered, yet not done";
  EXPECT_NE(r.out.find("!! subvector at data +0: a subvector has at least its length and key bytes"), std::string::npos)
      << r.out;
  // The verdict belongs to the decoded output. Standard error stays empty because neither the
  // input nor the writing failed.
  EXPECT_EQ(r.err, "");
}

}  // namespace
