// The commands: each reads its input, runs what it names, chooses the renderer its
// options ask for and prints what it renders. Input that cannot be used is told and
// ends the command with kExitBadInput before anything runs.
#include "cli/commands.h"

#include <unistd.h>

#include "cli/console.h"
#include "cli/decoder.h"
#include "cli/log_decode.h"
#include "cli/log_follow.h"
#include "cli/log_summary.h"
#include "cli/outcome_render.h"
#include "cli/output_file.h"
#include "cli/probe_file.h"
#include "cli/probe_run.h"
#include "cli/record_log.h"
#include "cli/render.h"
#include "cli/scenario.h"
#include "cli/scenario_run.h"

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

// True when done; false when it was not, and said so.
bool WriteOutput(const std::string& path, const ProbeOutcome& r) {
  if (!r.Delivered()) {
    Tell({path, "not written: nothing was delivered"});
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
  const auto image = ReadInput(o.file, [&] { return LoadProbeFile(o.file); });
  if (!image) return kExitBadInput;
  const ProbeOutcome r = RunProbe(*image, o.diagnostics);
  if (r.failure) {
    Tell({o.file, *r.failure});
    return kExitNotDone;
  }
  const Record record = DecodeRecord(r.record);
  const FormatReport report{o.file, *image, r, record, o.diagnostics};
  Console console(stdout, nullptr);
  console.Print(o.json ? FormatJson(report) : FormatText(report));
  const bool written = !o.output || WriteOutput(*o.output, r);
  // A record the decoder finds fault with was delivered, but it is not the record the
  // driver should have made: not done.
  const bool done = r.Accepted() && r.Delivered() && record.Sound() && written;
  return Finish(console, done ? kExitDone : kExitNotDone);
}

int Decode(const DecodeOptions& o) {
  Console console(stdout, nullptr);
  if (o.summary) {
    const auto status = ReadInput(o.file, [&] {
      InputFile in(o.file);
      return SummarizeRecordFile(in, o.file, o.json, console);
    });
    return status ? Finish(console, *status) : kExitBadInput;
  }
  if (o.follow) {
    const auto status = ReadInput(o.file, [&] { return FollowLog(o.file, {o.json, o.brief}, console); });
    return status ? Finish(console, *status) : kExitBadInput;
  }
  int status = kExitBadInput;
  const auto bytes = ReadInput(o.file, [&] { return ReadRecordFile(o, console, status); });
  if (!bytes) return status;                    // unusable, and told
  if (!*bytes) return Finish(console, status);  // a record log, decoded as it was read
  const Record record = DecodeRecord(**bytes);
  console.Print(o.json ? RecordFileJson(record, o.file) : RecordText(record, o.brief));
  return Finish(console, record.Sound() ? kExitDone : kExitNotDone);
}

int Run(const RunCommandOptions& o) {
  const std::string name = o.scenario ? *o.scenario : kDefaultScenarioName;
  const auto scenario = ReadInput(name, [&] { return LoadScenario(o.scenario); });
  if (!scenario) return kExitBadInput;
  Console console(stdout, isatty(STDERR_FILENO) ? stderr : nullptr);
  console.Print(RunHeadingText(name, *scenario));
  RunOptions options;
  options.log = o.log;
  const RunResult result = RunScenario(*scenario, options, console);
  if (result.failure) {
    Tell(*result.failure);
    return kExitNotDone;
  }
  console.Print(SummaryText(result, options));
  if (result.logStop) Tell(*result.logStop);
  return Finish(console, result.Whole() ? kExitDone : kExitNotDone);
}

}  // namespace cli
