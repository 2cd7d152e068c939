// The commands: each reads its input, runs what it names, chooses the renderer its
// options ask for and prints what it renders. Input that cannot be used is told and
// ends the command with kExitBadInput before anything runs.
#include "cli/commands.h"

#include <unistd.h>

#include "cli/console.h"
#include "cli/decoder.h"
#include "cli/log_decode.h"
#include "cli/outcome_render.h"
#include "cli/output_file.h"
#include "cli/probe_file.h"
#include "cli/probe_run.h"
#include "cli/record_log.h"
#include "cli/render.h"
#include "cli/run_json.h"
#include "cli/scenario.h"
#include "cli/scenario_run.h"
#include "cli/standard_stream.h"
#include "cli/text_style.h"

namespace cli {

namespace {

// What `read` reads from `file`; nothing, once told, when the input is unusable.
template <typename Read>
auto ReadInput(const std::string& file, Read read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const InputError& e) {
    Tell(e.In(file));
    return std::nullopt;
  }
}

// The command's exit status once its output is out: output that could not be written
// is told once, and a command whose output was lost is not done.
int Finish(const Console& out, int status) {
  const std::optional<Problem> failure = out.Failure();
  if (!failure) return status;
  Tell(*failure);
  return kExitNotDone;
}

// Where a command's text goes: nowhere for --quiet; standard error while standard
// output carries the bytes of a record or a log, so that the two never mix.
std::FILE* TextStream(bool quiet, bool bytesOnStandardOutput) {
  if (quiet) return nullptr;
  return bytesOnStandardOutput ? stderr : stdout;
}

void UseTextStyle(const TextOptions& t, std::FILE* to) {
  const ColourWhen when = t.color == "always"  ? ColourWhen::kAlways
                          : t.color == "never" ? ColourWhen::kNever
                                               : ColourWhen::kAuto;
  SetTextStyle({t.hexOffsets, ColourFor(when, to)});
}

// Bytes of a record or a log are no text: on a terminal they would only garble it, so
// they are asked for in a file or a pipe, before anything runs.
bool BytesRefusedOnTerminal(const std::optional<std::string>& output) {
  if (!output || !IsStandardStream(*output) || !::isatty(STDOUT_FILENO)) return false;
  Tell({"standard output", "is a terminal: the bytes go to a file or a pipe (redirect standard output)"});
  return true;
}

// True when done; false when it was not, and said so.
bool WriteOutput(const std::string& path, const ProbeOutcome& r) {
  if (!r.Delivered()) {
    Tell({OutputName(path), "not written: nothing was delivered"});
    return true;  // the exit status tells already that nothing was delivered
  }
  const std::optional<Problem> failure = WriteWholeFile(path, r.record);
  if (failure) Tell(*failure);
  return !failure;
}

// A record file, or a record log (decoded as it is read); nothing when it was a log
// or unusable, with the exit status in `status`.
std::optional<std::vector<std::uint8_t>> ReadRecordFile(const DecodeOptions& o, Console& console, int& status) {
  InputFile in(o.file);
  std::uint8_t magic[sizeof kLogMagic];
  const std::size_t got = in.Read(magic, sizeof magic);
  if (LooksLikeLog(std::span(magic, got))) {
    status = DecodeLogFile(in, o.file, {o.json, o.brief}, console);
    return std::nullopt;
  }
  const std::string text = ReadAll(in, {"a record", kRecordMost}, std::string(magic, magic + got));
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

int Format(const FormatOptions& o) {
  if (BytesRefusedOnTerminal(o.output)) return kExitBadInput;
  const auto image = ReadInput(o.file, [&] { return LoadProbeFile(o.file); });
  if (!image) return kExitBadInput;
  const ProbeOutcome r = RunProbe(*image, o.diagnostics);
  if (r.failure) {
    Tell({o.file, *r.failure});
    return kExitNotDone;
  }
  const Record record = DecodeRecord(r.record);
  const FormatReport report{o.file, *image, r, record, o.diagnostics};
  std::FILE* const text = TextStream(o.quiet, o.output && IsStandardStream(*o.output));
  UseTextStyle(o.text, text);
  Console console(text, nullptr);
  if (text) console.Print(o.json ? FormatJson(report) : FormatText(report));
  const bool written = !o.output || WriteOutput(*o.output, r);
  // A record the decoder finds fault with was delivered, but it is not the record the
  // driver should have made: not done.
  const bool done = r.Accepted() && r.Delivered() && record.Sound() && written;
  return Finish(console, done ? kExitDone : kExitNotDone);
}

int Decode(const DecodeOptions& o) {
  std::FILE* const text = TextStream(o.quiet, false);
  UseTextStyle(o.text, text);
  Console console(text, nullptr);
  int status = kExitBadInput;
  const auto bytes = ReadInput(o.file, [&] { return ReadRecordFile(o, console, status); });
  if (!bytes) return status;                    // unusable, and told
  if (!*bytes) return Finish(console, status);  // a record log, decoded as it was read
  const Record record = DecodeRecord(**bytes);
  if (text) console.Print(o.json ? RecordFileJson(record, o.file) : RecordText(record, o.brief));
  return Finish(console, record.Sound() ? kExitDone : kExitNotDone);
}

int Run(const RunCommandOptions& o) {
  if (BytesRefusedOnTerminal(o.log)) return kExitBadInput;
  const auto scenario = ReadInput(o.scenario.value_or(kDefaultScenarioName), [&] { return LoadScenario(o.scenario); });
  if (!scenario) return kExitBadInput;
  std::FILE* const text = TextStream(false, o.log && IsStandardStream(*o.log));
  UseTextStyle(o.text, text);
  Console console(text, !o.quiet && ::isatty(STDERR_FILENO) ? stderr : nullptr);
  RunOptions options;
  options.log = o.log;
  // --quiet and --json keep to the summary: records as text would be in the way of both.
  options.printRecords = !o.quiet && !o.json;
  if (options.printRecords) {
    const std::string name = !o.scenario                     ? kDefaultScenarioName
                             : IsStandardStream(*o.scenario) ? "(standard input)"
                                                             : *o.scenario;
    console.Print(RunHeadingText(name, *scenario));
  }
  const RunResult result = RunScenario(*scenario, options, console);
  if (result.failure) {
    Tell(*result.failure);
    return kExitNotDone;
  }
  console.Print(o.json ? RunJson(o.scenario, *scenario, result, options) : SummaryText(result, options));
  if (result.logStop) Tell(*result.logStop);
  return Finish(console, result.Whole() ? kExitDone : kExitNotDone);
}

}  // namespace cli
