// The tool's conventions, through the real binary: `-` for the standard streams,
// --quiet, --hex-offsets, colour on a terminal only, the progress line of `run` and
// `run --json`. What needs a terminal runs the binary on a pseudo-terminal and reads
// everything it writes there until it closes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "decode/record_log.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using binrun::Example;
using binrun::Ran;
using binrun::Scratch;
using binrun::Slurp;
using binrun::Write;

std::string Fixture(const std::string& name) { return std::string(QORDD_TEST_DIR) + "/fixtures/" + name; }

// Runs the binary in the test's scratch folder with standard input from `in`, its
// output and errors into files, neither of them a terminal.
Ran Qordd(const std::string& args, const std::string& in = "/dev/null") {
  return binrun::Qordd(args, binrun::After("cd " + Scratch().string() + " && ", "<" + in));
}

// A record the decoder finds fault with: an error entry, then an entry whose length
// claims more than there is.
fs::path MalformedRecord() {
  return Write("malformed.bin", std::string("\x10\0\0\0\x01\x09\0\0"
                                            "505012d\0"
                                            "\x40\0\0\0\x04\x02\0\0"
                                            "\x01\x02\x03",
                                            27));
}

// One driver submitting `probes` probes, each dropped at its first refusal.
fs::path Scenario(int probes, int function = 1) {
  return Write("scenario.json", R"({"clock": "1993-03-05T09:07:02.04", "drivers": [{"name": "ONE", "retry": "drop",
    "repeat": )" + std::to_string(probes) +
                                    R"(, "probes": [{"function": )" + std::to_string(function) +
                                    R"(, "text": "t", "product": {"text": "P"}}]}]})");
}

// --- the binary on a pseudo-terminal

struct TerminalRan {
  int exit = -1;
  std::string terminal;  // everything written to the terminal, raw: no newline translation
  std::string file;      // standard output, when it went to a file
};

// `env` holds NAME=VALUE set for the run (NO_COLOR and TERM are unset unless given);
// `stdoutToFile` sends standard output into a file, standard error staying on the
// terminal; `columns`, when not 0, is the terminal's width.
TerminalRan RunOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                          bool stdoutToFile = false, unsigned short columns = 0) {
  const fs::path outFile = Scratch() / "stdout";
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(::grantpt(master), 0);
  EXPECT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "NO_COLOR=", 9) != 0 && std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv{const_cast<char*>(QORDD_BINARY)}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);
    termios raw{};
    ::tcgetattr(tty, &raw);
    ::cfmakeraw(&raw);  // bytes as written: no newline translation, no echo
    ::tcsetattr(tty, TCSANOW, &raw);
    if (columns != 0) {
      const winsize size{.ws_row = 24, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
      ::ioctl(tty, TIOCSWINSZ, &size);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    const int out = stdoutToFile ? ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : tty;
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(tty, 2);
    ::execve(QORDD_BINARY, argv.data(), envp.data());
    ::_exit(127);
  }
  TerminalRan r;
  char buffer[4096];
  for (;;) {  // until the child's last descriptor on the terminal closes (EIO)
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.terminal.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdoutToFile) r.file = Slurp(outFile);
  return r;
}

constexpr const char* kClearLine = "\r\033[K";

struct ProgressLine {
  std::size_t at;  // where it was drawn in the terminal's stream
  std::string text;
  unsigned long done, delivered;
};

std::vector<ProgressLine> ProgressLines(const std::string& terminal) {
  static const std::regex line(R"(run: (\d+)/\d+ probes done, \d+ accepted, \d+ dropped, (\d+) delivered)");
  std::vector<ProgressLine> out;
  for (auto m = std::sregex_iterator(terminal.begin(), terminal.end(), line); m != std::sregex_iterator(); ++m)
    out.push_back({static_cast<std::size_t>(m->position()), m->str(), std::stoul((*m)[1]), std::stoul((*m)[2])});
  return out;
}

// --- the help: wrapped to the terminal's width on one, else to 80 columns

// The lines of `text` longer than `width` columns.
std::vector<std::string> LinesOver(const std::string& text, std::size_t width) {
  std::vector<std::string> over;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > width) over.push_back(line);
  }
  return over;
}

TEST(Help, EveryLineFitsEightyColumnsOffATerminal) {
  for (const char* args :
       {"--help", "--help-all", "format --help", "decode --help", "run --help", "view --help", "keys --help"}) {
    const Ran r = Qordd(args);
    EXPECT_EQ(r.exit, 0) << args;
    EXPECT_EQ(LinesOver(r.out, 80), std::vector<std::string>{}) << args;
  }
  // A description too long for its line goes on under its column.
  EXPECT_NE(Qordd("decode --help")
                .out.find("  --summary                   counts: records, bytes, entries by key, error\n"
                          "                              codes, alerts"),
            std::string::npos);
}

TEST(Help, OnATerminalItIsWrappedToTheTerminalsWidth) {
  const TerminalRan narrow = RunOnTerminal({"decode", "--help"}, {}, false, 60);
  EXPECT_EQ(narrow.exit, 0);
  EXPECT_EQ(LinesOver(narrow.terminal, 60), std::vector<std::string>{});
  EXPECT_NE(narrow.terminal.find("--summary"), std::string::npos);
  const TerminalRan wide = RunOnTerminal({"decode", "--help"}, {}, false, 200);
  EXPECT_NE(wide.terminal.find("  --summary                   counts: records, bytes, entries by key, error codes, "
                               "alerts, anomalies (not with --brief, --jsonl, --follow, --diagnostics)\n"),
            std::string::npos)
      << wide.terminal;
}

// --- `-`: standard input for an input, standard output for an output

TEST(StandardStreams, DashReadsTheProbeOrScenarioFromStandardInput) {
  const Ran named = Qordd("format " + Example("raw/no-sections.json"));
  const Ran piped = Qordd("format -", Example("raw/no-sections.json"));
  EXPECT_EQ(piped.exit, 0) << piped.err;
  EXPECT_EQ(piped.out, named.out);

  const Ran run = Qordd("run -", Example("scenario-two-drivers.json"));
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out.rfind("scenario (standard input): 2 calling drivers, 6 probes\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos) << "no progress line off a terminal";
}

TEST(StandardStreams, ProblemsWithStandardInputNameIt) {
  const fs::path empty = Write("empty", "");
  // A log with no whole record: the length of its first is cut after 2 bytes.
  const std::string header = std::string(cli::kLogMagic, sizeof cli::kLogMagic) + std::string("\x01\0\0\0", 4);
  const fs::path cut = Write("cut.log", header + std::string("\x05\0", 2)), log = Write("empty.log", header);
  const std::string cutShort =
      "qordd: standard input: cut short: record 1 at offset 12: the log ends inside its "
      "length (2 of 4 bytes)\n";
  const std::string beyond = "qordd: standard input: record 3 asked for, 1 record there\n";
  struct Case {
    std::string args;
    std::string in;
    int exit;
    std::string err;
  } cases[] = {
      {"format -", empty.string(), 2, "qordd: standard input: is empty\n"},
      {"run -", Write("bad.json", R"({"drivers": []})").string(), 2,
       "qordd: standard input: drivers: names no calling driver: nothing to run\n"},
      {"format --quiet --record 3 -", Example("raw/no-sections.json"), 1, beyond},
      {"decode --quiet --record 3 -", Fixture("alert-record.bin"), 1, beyond},
      {"decode --quiet --summary --record 3 -", Fixture("alert-record.bin"), 1, beyond},
      {"decode --quiet --jsonl -", cut.string(), 1, cutShort},
      {"decode --quiet -", cut.string(), 1, cutShort},
      {"view --output " + (Scratch() / "page.html").string() + " - -", log.string(), 2,
       "qordd: standard input: is named more than once: it can be read only once\n"},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd(c.args, c.in);
    EXPECT_EQ(r.exit, c.exit) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

TEST(StandardStreams, FormatOutputDashWritesTheRecordToStandardOutputAndTheTextToStandardError) {
  fs::remove(Scratch() / "-");  // from an earlier run
  const fs::path file = Scratch() / "record.bin";
  const Ran toFile = Qordd("format " + Example("probe-alert.json") + " --output " + file.string());
  ASSERT_EQ(toFile.exit, 0) << toFile.err;
  const Ran toStdout = Qordd("format " + Example("probe-alert.json") + " --output -");
  EXPECT_EQ(toStdout.exit, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, Slurp(file));
  EXPECT_EQ(toStdout.err, toFile.out);
  EXPECT_FALSE(fs::exists(Scratch() / "-"));

  const Ran quiet = Qordd("format " + Example("probe-alert.json") + " --output - --quiet");
  EXPECT_EQ(quiet.out, Slurp(file));
  EXPECT_EQ(quiet.err, "");

  const Ran none = Qordd("format " + Example("raw/readonly-status.json") + " --output -");
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("qordd: standard output: not written: nothing was delivered\n"), std::string::npos)
      << none.err;
}

TEST(StandardStreams, RunLogDashWritesTheLogToStandardOutputAndTheTextToStandardError) {
  fs::remove(Scratch() / "-");
  const Ran r = Qordd("run " + Example("scenario-two-drivers.json") + " --log -");
  EXPECT_EQ(r.exit, 0) << r.err;
  std::string error;
  const auto log = cli::ReadLog(std::span(reinterpret_cast<const std::uint8_t*>(r.out.data()), r.out.size()), error);
  ASSERT_TRUE(log) << error;
  EXPECT_FALSE(log->cutShort);
  const std::string logged = ", logged " + std::to_string(log->records.size()) + " of " +
                             std::to_string(log->records.size()) + " to standard output\n";
  EXPECT_NE(r.err.find(logged), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nrecord 1: "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Scratch() / "-"));
}

TEST(StandardStreams, BytesForStandardOutputAreRefusedOnATerminal) {
  const std::string line =
      "qordd: standard output: is a terminal: the bytes go to a file or a pipe (redirect standard output)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"format", Example("probe-alert.json"), "--output", "-"},
        std::vector<std::string>{"run", "--log", "-"}}) {
    const TerminalRan r = RunOnTerminal(args);
    EXPECT_EQ(r.exit, 2) << args[0];
    EXPECT_EQ(r.terminal, line) << args[0];
  }
}

// --- --quiet: format and decode print nothing and answer by their exit status; run
// prints its summary only; errors still go to standard error

TEST(Quiet, FormatAndDecodePrintNothingAndAnswerByTheExitStatus) {
  const fs::path log = Scratch() / "run.log";
  ASSERT_EQ(Qordd("run " + Example("scenario-two-drivers.json") + " --log " + log.string()).exit, 0);
  struct Case {
    std::string args;
    int exit;
    std::string err;
  } cases[] = {
      {"format --quiet " + Example("raw/no-sections.json"), 0, ""},
      {"format -q --json " + Example("raw/no-sections.json"), 0, ""},
      {"format --quiet " + Example("raw/readonly-status.json"), 1, ""},
      {"format --quiet " + Write("bad.json", "{").string(), 2, "..."},
      {"decode --quiet " + Fixture("alert-record.bin"), 0, ""},
      {"decode --quiet " + MalformedRecord().string(), 1, ""},
      {"decode --quiet --json " + log.string(), 0, ""},
      {"decode --quiet /nonexistent", 2, "qordd: /nonexistent: cannot be read: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Ran r = Qordd(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    if (c.err == "...") {
      EXPECT_EQ(r.err.rfind("qordd: ", 0), 0u) << c.args;
    } else {
      EXPECT_EQ(r.err, c.err) << c.args;
    }
  }
}

TEST(Quiet, RunPrintsOnlyItsSummaryEvenOnATerminal) {
  // Which probes are dropped varies from run to run, so the summary's shape is what is compared.
  const std::regex summary("summary\n  driver +submitted .*\n(  \\S+ +\\d+ .*\n){3}  delivered: \\d+ records\n");
  const Ran quiet = Qordd("run --quiet " + Example("scenario-two-drivers.json"));
  EXPECT_EQ(quiet.exit, 0);
  EXPECT_TRUE(std::regex_match(quiet.out, summary)) << quiet.out;
  EXPECT_TRUE(std::regex_search(Qordd("run " + Example("scenario-two-drivers.json")).out, summary));

  const TerminalRan tty = RunOnTerminal({"run", "--quiet", Example("scenario-two-drivers.json")}, {"NO_COLOR=1"});
  EXPECT_EQ(tty.exit, 0);
  EXPECT_TRUE(std::regex_match(tty.terminal, summary)) << "no progress line: " << tty.terminal;
  EXPECT_TRUE(ProgressLines(tty.terminal).empty());
}

// --- --hex-offsets: every offset of the text (record, work area, log) in hexadecimal,
// the lengths and everything else as they were

// The decimal text with its offsets rewritten as --hex-offsets shows them.
std::string HexOffsetsOf(const std::string& decimal) {
  static const std::regex column(R"(^( *)(\d+)( ))"), within(R"(\+(\d+) )"), log(R"(\(log offset (\d+)\))"),
      atOffset(R"(at offset (\d+))");
  auto hex = [](unsigned long v, std::size_t digits) {
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(static_cast<int>(digits)) << std::setfill('0') << v;
    return s.str();
  };
  std::istringstream in(decimal);
  std::string out, line;
  bool logRecord = false;  // a log's record lines begin with the record's index, which stays decimal
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.starts_with("record offset")) logRecord = true;
    if (line.empty()) logRecord = false;
    const std::string index = logRecord ? line.substr(0, 7) : "";
    line = line.substr(index.size());
    if (std::regex_search(line, m, column) && m[1].length() + m[2].length() == 6)
      line = hex(std::stoul(m[2]), 4) + line.substr(6);
    line = index + line;
    if (std::regex_search(line, m, within))
      line = m.prefix().str() + "+" + hex(std::stoul(m[1]), 1) + " " + m.suffix().str();
    if (std::regex_search(line, m, log))
      line = m.prefix().str() + "(log offset " + hex(std::stoul(m[1]), 1) + ")" + m.suffix().str();
    if (std::regex_search(line, m, atOffset))
      line = m.prefix().str() + "at offset " + hex(std::stoul(m[1]), 1) + m.suffix().str();
    out += line + "\n";
  }
  return out;
}

TEST(HexOffsets, EveryOffsetIsShownInHexadecimalAndNothingElseChanges) {
  const fs::path log = Scratch() / "run.log";
  ASSERT_EQ(Qordd("run " + Example("scenario-two-drivers.json") + " --log " + log.string()).exit, 0);
  for (const std::string& args : {"decode " + Fixture("alert-record.bin"), "decode " + MalformedRecord().string(),
                                  "decode --brief " + log.string(), "format " + Example("raw/message-mx.json")}) {
    const Ran decimal = Qordd(args), hex = Qordd(args + " --hex-offsets");
    EXPECT_EQ(hex.exit, decimal.exit) << args;
    EXPECT_EQ(hex.out, HexOffsetsOf(decimal.out)) << args;
    EXPECT_NE(hex.out, decimal.out) << args;
  }
  const Ran alert = Qordd("decode --hex-offsets " + Fixture("alert-record.bin"));
  EXPECT_NE(alert.out.find("\n0x008a   9519  0x0406 alert work area: "), std::string::npos) << alert.out;
  EXPECT_NE(Qordd("decode --hex-offsets " + log.string()).out.find("record 1 (log offset 0xc)"), std::string::npos);
  EXPECT_NE(Qordd("decode --anomalies --hex-offsets " + MalformedRecord().string())
                .out.find("\nrecord 1, offset 0x0, record: !! cut short inside the entry at offset 0x10\n"),
            std::string::npos);
  // A cut log's offsets, on standard output and on standard error alike.
  const std::string whole = Slurp(log);
  const fs::path cut = Write("cut.log", whole.substr(0, 12 + 2));
  const Ran cutHex = Qordd("decode --hex-offsets " + cut.string());
  const std::string at = "record 1 at offset 0xc: the log ends inside its length (2 of 4 bytes)";
  EXPECT_NE(cutHex.out.find("!! log cut short: " + at), std::string::npos) << cutHex.out;
  EXPECT_EQ(cutHex.err, "qordd: " + cut.string() + ": cut short: " + at + "\n");
  EXPECT_NE(Qordd("decode --summary --hex-offsets " + MalformedRecord().string())
                .out.find("  record 1, offset 0x10, 0x0204 error data: !! entry claims 64 bytes"),
            std::string::npos);
}

// --- colour: on a terminal unless NO_COLOR or TERM=dumb, or when asked for; never in
// JSON

constexpr const char* kRed = "\033[31m!! ";
constexpr const char* kBold = "\033[1mrecord: ";

TEST(Colour, OnlyATerminalOrAskingForItGetsColour) {
  const std::string record = MalformedRecord().string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool colour;
  } cases[] = {
      {"a terminal", {"decode", record}, {"TERM=xterm"}, true},
      {"no TERM", {"decode", record}, {}, true},
      {"NO_COLOR", {"decode", record}, {"TERM=xterm", "NO_COLOR=1"}, false},
      {"NO_COLOR empty", {"decode", record}, {"TERM=xterm", "NO_COLOR="}, true},
      {"a dumb terminal", {"decode", record}, {"TERM=dumb"}, false},
      {"--color=never", {"decode", record, "--color=never"}, {"TERM=xterm"}, false},
      {"--color=always over NO_COLOR", {"decode", record, "--color=always"}, {"NO_COLOR=1"}, true},
      {"a bare --color, before the file", {"decode", "--color", record}, {"NO_COLOR=1"}, true},
  };
  for (const Case& c : cases) {
    const TerminalRan r = RunOnTerminal(c.args, c.env);
    EXPECT_EQ(r.exit, 1) << c.what;
    EXPECT_EQ(r.terminal.find(kRed) != std::string::npos, c.colour) << c.what << ": " << r.terminal;
    EXPECT_EQ(r.terminal.find(kBold) != std::string::npos, c.colour) << c.what;
    if (!c.colour) {
      EXPECT_EQ(r.terminal.find('\033'), std::string::npos) << c.what;
    }
  }
}

TEST(Colour, PipesAndFilesGetNoneUnlessAskedForAndJsonNever) {
  const std::string record = MalformedRecord().string();
  // Every view that marks anomalies: the record, the anomalies alone, the summary.
  for (const std::string view : {"", "--anomalies ", "--summary "}) {
    const Ran plain = Qordd("decode " + view + record);
    EXPECT_EQ(plain.out.find('\033'), std::string::npos) << view;
    const Ran always = Qordd("decode --color=always " + view + record);
    EXPECT_NE(always.out.find(kRed), std::string::npos) << view << always.out;
    // With the colour taken out, the text is what it is without.
    EXPECT_EQ(std::regex_replace(always.out, std::regex("\033\\[[0-9;]*m"), ""), plain.out) << view;
  }
  EXPECT_NE(Qordd("decode --color=always " + record).out.find(kBold), std::string::npos);
  EXPECT_EQ(Qordd("decode --json --color=always " + record).out.find('\033'), std::string::npos);
  EXPECT_EQ(Qordd("run --json --color=always " + Example("scenario-two-drivers.json")).out.find('\033'),
            std::string::npos);
  EXPECT_EQ(Qordd("decode --color=sometimes " + record).exit, 2);
  EXPECT_NE(Qordd("decode " + record + " --color").out.find(kRed), std::string::npos) << "a bare --color is always";

  const TerminalRan run = RunOnTerminal({"run", "--quiet", Example("scenario-two-drivers.json")}, {"TERM=xterm"}, true);
  EXPECT_EQ(run.file.find('\033'), std::string::npos) << "standard output is a file";
}

// --- the progress line of `run`, on a terminal: the counts of the moment, cleared
// before anything else is printed there, and before the summary

TEST(Progress, TheLineShowsTheCountsOfTheMomentAndIsClearedBeforeTheSummary) {
  const int probes = 200;
  const TerminalRan r = RunOnTerminal({"run", Scenario(probes).string()}, {"NO_COLOR=1"});
  ASSERT_EQ(r.exit, 0) << r.terminal;
  const std::vector<ProgressLine> lines = ProgressLines(r.terminal);
  ASSERT_GE(lines.size(), 2u) << r.terminal;
  EXPECT_LE(lines.front().done, 1u);
  EXPECT_EQ(lines.back().done, static_cast<unsigned long>(probes));

  static const std::regex heading(R"(record (\d+): \d+ bytes)");
  std::vector<std::pair<std::size_t, unsigned long>> records;  // where each record's heading is, its index
  for (auto m = std::sregex_iterator(r.terminal.begin(), r.terminal.end(), heading); m != std::sregex_iterator(); ++m)
    records.emplace_back(static_cast<std::size_t>(m->position()), std::stoul((*m)[1]));
  ASSERT_FALSE(records.empty());
  for (const ProgressLine& line : lines) {
    // Every line drawn after a record shows it delivered: never counts from before it.
    unsigned long printed = 0;
    for (const auto& [at, index] : records)
      if (at < line.at) printed = index;
    EXPECT_GE(line.delivered, printed) << line.text;
    // Drawn at the start of a line of its own, or in place of the one before it.
    EXPECT_TRUE(line.at == 0 || r.terminal.compare(line.at - 4, 4, kClearLine) == 0 || r.terminal[line.at - 1] == '\n')
        << line.text;
    // And cleared before anything else is printed.
    const std::size_t end = line.at + line.text.size();
    EXPECT_TRUE(end == r.terminal.size() || r.terminal.compare(end, 4, kClearLine) == 0) << line.text;
  }
  // The last line, with the counts at the end, is the last thing cleared before the summary.
  const std::size_t summary = r.terminal.find("summary\n  driver");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_EQ(lines.back().at + lines.back().text.size() + 4, summary);
  EXPECT_EQ(r.terminal.find("run: ", summary), std::string::npos);
}

TEST(Progress, WithStandardOutputElsewhereTheLineIsOnTheTerminalOnlyAndClearedAtTheEnd) {
  const int probes = 200;
  const TerminalRan r = RunOnTerminal({"run", Scenario(probes).string()}, {"NO_COLOR=1"}, true);
  ASSERT_EQ(r.exit, 0) << r.terminal;
  const std::vector<ProgressLine> lines = ProgressLines(r.terminal);
  ASSERT_GE(lines.size(), 2u) << r.terminal;
  EXPECT_EQ(lines.back().done, static_cast<unsigned long>(probes));
  EXPECT_EQ(r.terminal.substr(r.terminal.size() - 4), kClearLine);
  EXPECT_EQ(r.file.find("run: "), std::string::npos);
  EXPECT_NE(r.file.find("\nsummary\n"), std::string::npos);
}

TEST(Progress, TheLineIsCutToTheTerminalsWidthSoThatItNeverWrapsAndAlwaysClears) {
  const TerminalRan r = RunOnTerminal({"run", Scenario(200).string()}, {"NO_COLOR=1"}, true, 30);
  ASSERT_EQ(r.exit, 0) << r.terminal;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < r.terminal.size(); ++lines) {
    const std::size_t clear = r.terminal.find(kClearLine, at);
    ASSERT_NE(clear, std::string::npos) << "a line left standing: " << r.terminal.substr(at);
    const std::string line = r.terminal.substr(at, clear - at);
    EXPECT_EQ(line.rfind("run: ", 0), 0u) << line;
    EXPECT_LE(line.size(), 29u) << line;
    at = clear + 4;
  }
  EXPECT_GE(lines, 2u);
}

// --- run --json: the run's outcome, the same counts as the summary

TEST(RunJson, TheOutcomeHasEveryCountOfTheSummary) {
  const fs::path log = Scratch() / "run.log";
  const Ran r = Qordd("run --json " + Example("scenario-two-drivers.json") + " --log " + log.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("schema_version"), 1);
  EXPECT_EQ(j.at("form"), "run");
  EXPECT_EQ(j.at("scenario"), Example("scenario-two-drivers.json"));
  EXPECT_EQ(j.at("calling_drivers"), 2);
  EXPECT_EQ(j.at("probes"), 6);
  ASSERT_EQ(j.at("drivers").size(), 2u);
  EXPECT_EQ(j.at("drivers")[0].at("name"), "DISK01");
  unsigned long accepted = 0;
  for (const auto& d : j.at("drivers")) {
    accepted += d.at("accepted").get<unsigned long>();
    EXPECT_EQ(d.at("submitted"), d.at("accepted").get<unsigned long>() + d.at("dropped").get<unsigned long>() +
                                     d.at("refused").get<unsigned long>() + d.at("not_placed").get<unsigned long>());
  }
  EXPECT_EQ(j.at("total").at("accepted"), accepted);
  EXPECT_EQ(j.at("total").at("submitted"), 6);
  EXPECT_EQ(j.at("delivered"), accepted);
  EXPECT_EQ(j.at("log").at("file"), log.string());
  EXPECT_EQ(j.at("log").at("logged"), accepted);
  EXPECT_TRUE(j.at("log").at("stop").is_null());
  EXPECT_EQ(j.at("done"), true);
  EXPECT_EQ(r.out.find("record 1"), std::string::npos) << "no records as text";

  const auto builtIn = nlohmann::json::parse(Qordd("run --json").out);
  EXPECT_TRUE(builtIn.at("scenario").is_null());
  EXPECT_TRUE(builtIn.at("log").is_null());
}

TEST(RunJson, ARunWhoseEveryProbeIsRefusedIsDone) {
  // Function code 2 is refused with status 5: a refusal is the run's answer, not a fault.
  const Ran r = Qordd("run --json " + Scenario(3, 2).string());
  EXPECT_EQ(r.exit, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("total").at("refused"), 3);
  EXPECT_EQ(j.at("total").at("refusals"), nlohmann::json::parse(R"([{"status": 5, "calls": 3}])"));
  EXPECT_EQ(j.at("delivered"), 0);
  EXPECT_EQ(j.at("done"), true);
}

}  // namespace
