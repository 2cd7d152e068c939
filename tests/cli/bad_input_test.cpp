// The qordd binary given input it cannot use: a probe file, record or scenario that is
// not what it must be, named in one line with its field and its problem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "binary_run.h"
#include "decode/record_log.h"
#include "probe/json_input.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// --- bad input: one line naming the file, the field and the problem; exit 2; nothing run

struct BadInput {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* what;
  // May carry options as well as the command, as in "decode --summary". The file's path is
  // appended after a space, so an option that takes a value must have it here already.
  const char* command;
  // The exact bytes of the input. Cases with a NUL byte build it with an explicit length, since a
  // plain literal would end at the first NUL.
  std::string file;
  std::string line;        // after "qordd: FILE: "; a trailing "..." matches any rest
  // Last and with a default, so that the many rows about ordinary files can leave it out.
  bool directory = false;  // FILE is a directory, not a file holding `file`
};
// Prints the name alone. Without it GoogleTest would fall back to dumping the object's raw bytes,
// which tell a reader nothing about the case.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

// Ends a raw probe file: it closes the call object and the outermost one, so nothing may follow
// it. The pointer is well formed, which leaves the fault of each case as the one to be reported.
const std::string kRawTail = R"("call": {"probe": "0100:0000"}})";
// Unlike kRawTail this does not close the object around it. Each user adds its own closing brace,
// because the same members also stand inside a scenario's probes, where more brackets follow.
const std::string kProbeTail = R"("text": "t", "product": {"text": "P"})";

// Shared by the file cases and the standard input check, since the wording after the name must be
// the same for both.
const std::string kJsonNotRecord =
    "is JSON (a probe or scenario file), not a record or a record log: 'qordd format' or 'qordd run' takes it";
// The shortest input used here as a record log: the magic followed by four bytes. Both parts are
// given their length, the magic because it is copied by its array size and the rest because its
// NUL bytes would otherwise end the string.
const std::string kLog = std::string(cli::kLogMagic, sizeof cli::kLogMagic) + std::string("\x01\0\0\0", 4);

// Arrays within arrays around nothing: Nested(2) is "[[]]". The text is twice as long as the
// number of levels, so 64 levels make 128 characters, of which a message shows 60.
std::string Nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
// Used to spell out the path to a deep element: Repeat("[0]", 2) is "[0][0]".
std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The whole table runs through one test body, so a new kind of bad input needs a row and no code,
// as long as it is answered with exit 2 and one line.
class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Writes the input, runs the command on it, and compares the status, the empty standard output and
// the message.
TEST_P(BadInputs, AreOneLineNamingFileFieldAndProblem) {
  const BadInput& c = GetParam();
  // For a directory case the scratch directory itself serves as the input, and the row's file text
  // is not used.
  const fs::path file = c.directory ? Scratch() : Write("input.json", c.file);
  const Ran r = Qordd(std::string(c.command) + " " + file.string());
  EXPECT_EQ(r.exit, 2);
  // Nothing may reach standard output, which shows that the input was refused before any result
  // was printed.
  EXPECT_EQ(r.out, "");
  // The path is expected exactly as it was passed on the command line, so it is built from the
  // same value.
  std::string expected = "qordd: " + file.string() + ": " + c.line;
  // A trailing "..." marks a line whose end is not fixed here, such as the JSON parser's own words
  // after the position. A message that really ends in three dots is therefore compared only up to
  // them.
  if (expected.ends_with("...")) {
    // The three dots are a sign to this test and not part of the message, so they go before the
    // comparison.
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(r.err.starts_with(expected)) << r.err;
    // A prefix match says nothing about what follows, so the newlines are counted to keep the rule
    // of one line. The exact comparison in the other branch covers that by itself.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    EXPECT_EQ(r.err, expected + "\n");
  }
}

// Some expected numbers follow from the input. Selector 0x0103 repeats 0x0100 because only the two
// low privilege bits differ. In "{\"segments\": [}" the stray brace is character 15. A text of
// 70000 characters needs 70001 bytes with its NUL. In a scenario the outer object, the drivers
// array and the driver object already use 3 levels, so 61 arrays under name reach level 64 and the
// next is refused. json_over_a_records_limit is also larger than a record may be, yet must be
// named as JSON: the kind is told before the size.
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
        // a file of another command's kind, named as what it is with the command that takes it
        BadInput{"json_as_record", "decode", "  \n{\"text\": \"t\"}", kJsonNotRecord},
        BadInput{"json_array_as_record", "decode --summary", "[1, 2]", kJsonNotRecord},
        BadInput{"json_as_page_input", "view --output /dev/null", "{}", kJsonNotRecord},
        BadInput{"json_over_a_records_limit", "decode", "{\"text\": \"" + std::string(cli::kRecordMost, 't') + "\"}",
                 kJsonNotRecord},
        BadInput{"log_as_probe_file", "format", kLog,
                 "is a record log, not a probe file: 'qordd decode' or 'qordd view' takes it"},
        BadInput{"log_as_scenario", "run", kLog,
                 "is a record log, not a scenario file: 'qordd decode' or 'qordd view' takes it"},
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

// Covers a path that does not exist, for each of the three commands that read a different kind of
// file, and then a command given no file at all.
TEST(BadInput, AFileThatCannotBeReadIsUnusable) {
  // The streamed command name in the checks tells which round failed, since all rounds share the
  // same lines.
  for (const char* command : {"format", "decode", "run"}) {
    const Ran r = Qordd(std::string(command) + " /nonexistent/probe.json");
    EXPECT_EQ(r.exit, 2) << command;
    // The end of the line is the system's text for a missing file, so the cause given by the
    // operating system must reach the user.
    EXPECT_EQ(r.err, "qordd: /nonexistent/probe.json: cannot be read: No such file or directory\n") << command;
  }
  // Leaving out the file is a usage error with the same status, 2. Only the status is checked, not
  // the usage text.
  const Ran usage = Qordd("format");
  EXPECT_EQ(usage.exit, 2);
}

// A name reaches the terminal as the other values of messages do: every byte outside
// printable ASCII as \xNN, so that an escape sequence or a newline in it is seen, not
// obeyed. The name is given in single quotes, which carry its bytes as they are.
TEST(BadInput, NamesInMessagesShowTheirUnprintableBytesAsHex) {
  // Holds an escape sequence, a newline, a DEL and a two-byte UTF-8 letter. The letter shows that
  // the rule works on bytes: c3 a9 is outside ASCII and comes out as two escapes, not as one
  // character.
  const std::string name = std::string("a\x1b[2Jb\nc\x7f\xc3\xa9.json");
  // The backslashes are doubled, so this is the visible text \x1b and so on, with two lowercase
  // digits for each byte. Printable characters such as "[2J" stay as they are.
  const std::string shown = "a\\x1b[2Jb\\x0ac\\x7f\\xc3\\xa9.json";
  // Left empty so that every command refuses it with the same short message, in which the name is
  // the only part that varies.
  const fs::path file = Write(name, "");
  for (const char* command : {"format", "decode", "view --output /dev/null"}) {
    const Ran r = Qordd(std::string(command) + " '" + file.string() + "'");
    EXPECT_EQ(r.exit, 2) << command;
    // The directory part is expected unchanged, so this holds only while the scratch path itself
    // consists of printable ASCII.
    EXPECT_EQ(r.err, "qordd: " + Scratch().string() + "/" + shown + ": is empty\n") << command;
  }
}

// A FIFO has no size to ask for beforehand, so emptiness can be found only by reading to the end.
// The message must be the one an empty regular file gets.
TEST(BadInput, AFifoThatYieldsNothingIsEmpty) {
  const fs::path fifo = Scratch() / "fifo";
  // mkfifo fails if the name already exists, so a FIFO left by an earlier run has to go first.
  fs::remove(fifo);
  // Asserted, because without the FIFO the writer's open would fail and the rounds below would
  // test something else.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One FIFO serves all rounds, but each round needs its own writer, as each run of the tool reads
  // to the end of file once.
  for (const char* command : {"format", "decode", "run"}) {
    // The writer's open returns once qordd has opened the other end; it then closes
    // without writing a byte.
    std::thread writer([&] { ::close(::open(fifo.c_str(), O_WRONLY)); });
    // The writer must already be started at this point: opening a FIFO for reading blocks until
    // some process opens it for writing.
    const Ran r = Qordd(std::string(command) + " " + fifo.string());
    // Joined before any check, since destroying a thread that is still joinable ends the program.
    // If the tool gave up without opening the FIFO, the writer would stay blocked in open and this
    // call would not return.
    writer.join();
    EXPECT_EQ(r.exit, 2) << command;
    EXPECT_EQ(r.err, "qordd: " + fifo.string() + ": is empty\n") << command;
  }
}

// Only a kind that is certain is refused: bytes that merely begin like JSON, or like
// nothing, are a record, decoded as far as it is sound, as they always were.
TEST(BadInput, ACorruptRecordIsDecodedNotTakenForAnotherKind) {
  // The inputs are a brace followed by binary bytes, a complete JSON array with one stray byte
  // after it, text with a brace pair at its end, and plain text. The first has NUL bytes inside,
  // so its length, 8, is given.
  for (const std::string& bytes : {std::string("{\0\0\0\x18\x01\0\0", 8), std::string("[\"t\"]\x01"),
                                   std::string("QORDDLO{}"), std::string("hello")}) {
    const Ran r = Qordd("decode --brief " + Write("record.bin", bytes).string());
    // Status 1 means that the bytes were taken as a record and found unsound. A refusal as another
    // kind of file would give 2, as in the table above.
    EXPECT_EQ(r.exit, 1) << r.err;
    // The count in the first line must equal the size of the input, so the whole of it was taken
    // in, including what follows a NUL byte.
    EXPECT_TRUE(r.out.starts_with("record: " + std::to_string(bytes.size()) + " bytes")) << r.out;
  }
  // and JSON through standard input is told as a file is
  const Ran piped = Qordd("decode -", After("", "< " + Write("probe.json", "{}").string()));
  // The same input through a pipe or redirection gets the same status as a file, although there is
  // no name to judge it by.
  EXPECT_EQ(piped.exit, 2);
  // The words "standard input" stand where the path would be, and the rest of the line is the same
  // text as for a file.
  EXPECT_EQ(piped.err, "qordd: standard input: " + kJsonNotRecord + "\n");
}

// The counterpart of record_over_its_limit in the table: 65535 bytes are accepted and 65536 are
// refused, so the limit itself is still a permitted size. Both use NUL bytes, so that only the
// length differs.
TEST(BadInput, ARecordAtItsLimitIsDecodedNotRefused) {
  const Ran r = Qordd("decode --brief " + Write("record.bin", std::string(cli::kRecordMost, '\0')).string());
  EXPECT_EQ(r.exit, 1) << r.err;  // a record of zero-length entries: decoded, and not sound
  // On failure only the first 200 characters are shown, as the output for a record of this size
  // could be very long.
  EXPECT_TRUE(r.out.starts_with("record: 65535 bytes")) << r.out.substr(0, 200);
}

}  // namespace
