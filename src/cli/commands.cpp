// The commands: each reads its input, runs what it names, chooses the renderer its
// options ask for and prints what it renders. Input that cannot be used is told and
// ends the command with kExitBadInput before anything runs.
#include "cli/commands.h"

#include <unistd.h>

#include <algorithm>

#include "cli/log_decode.h"
#include "cli/log_follow.h"
#include "cli/log_summary.h"
#include "cli/view.h"
#include "decode/alert_build.h"
#include "decode/decoder.h"
#include "decode/record_log.h"
#include "probe/probe_file.h"
#include "probe/raw_emit.h"
#include "probe/scenario.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "render/run_json.h"
#include "run/probe_run.h"
#include "run/scenario_run.h"
#include "text/console.h"
#include "text/output_file.h"
#include "text/standard_stream.h"
#include "text/text_style.h"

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
  if (!output || !IsStandardOutput(*output) || !::isatty(STDOUT_FILENO)) return false;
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

// What the options ask to be shown; options that do not parse are told.
std::optional<LogDecodeOptions> ViewOptions(bool json, bool brief, bool jsonl, bool entries, const SelectionOptions& s,
                                            bool diagnostics) {
  try {
    return LogDecodeOptions{json, brief, jsonl, entries, Selection::Parse(s), diagnostics, ""};
  } catch (const OptionError& e) {
    Tell(e.problem);
    return std::nullopt;
  }
}

// A record file, or a record log (decoded as it is read); nothing when it was a log
// or unusable, with the exit status in `status`.
std::optional<std::vector<std::uint8_t>> ReadRecordFile(const std::string& file, const LogDecodeOptions& view,
                                                        Console& console, int& status) {
  InputFile in(file);
  std::uint8_t magic[sizeof kLogMagic];
  const std::size_t got = in.Read(magic, sizeof magic);
  if (LooksLikeLog(std::span(magic, got))) {
    // A log read as a document is read twice; a pipe is kept on the side to be. One
    // that cannot be is no fault of the input: not done, with why.
    if (!view.Lines() && !in.Seekable()) {
      if (const auto why = in.Spool()) {
        Tell({InputName(file), "a record log is read twice, and it could not be copied aside: " + *why});
        status = kExitNotDone;
        return std::nullopt;
      }
    }
    status = DecodeLogFile(in, file, view, console);
    return std::nullopt;
  }
  const std::string text = ReadAll(in, kRecordLimit, std::string(magic, magic + got));
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The probe's raw image, as a probe file to edit; nothing is run, so nothing that shows
// or selects what a run delivers goes with it.
constexpr const char* kEmitRawAlone =
    "runs nothing, so it goes without --output, --json, --jsonl, --entries, --diagnostics and the filters";

int EmitRaw(const std::string& path, const ProbeImage& image) {
  const std::string text = RawImageText(image);
  Console console(stdout, nullptr);
  if (IsStandardOutput(path)) {
    console.Print(text);
    return Finish(console, kExitDone);
  }
  const std::optional<Problem> failure = WriteWholeFile(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (failure) Tell(*failure);
  return failure ? kExitNotDone : kExitDone;
}

// The paths of a command that name the same file, told; before anything is written.
bool SameFileRefused(const std::vector<CommandPath>& paths) {
  const auto twice = SameFileTwice(paths);
  if (twice) Tell(*twice);
  return twice.has_value();
}

// Record 1, the one a record file or `format` holds, as the selection keeps it; one it
// keeps nothing of is shown empty, so that a document of it stays whole. False then.
bool KeepSelected(const Selection& selection, Record& record) {
  const bool shown = selection.Takes(1) && selection.Apply(record);
  if (!shown) record.entries.clear(), record.anomalies.clear();
  return shown;
}

// The stand-in's memory size `--memory` gives: bytes, or K, M or G of them (1024,
// 1024², 1024³), whole pages from 4 MiB to 4 GiB; the default when not given. None,
// once told, when it does not parse.
std::optional<std::uint64_t> MachineMemory(const std::optional<std::string>& given) {
  if (!given) return kMachineMemory;
  const std::string& s = *given;
  std::size_t digits = 0;
  while (digits < s.size() && digits < 12 && s[digits] >= '0' && s[digits] <= '9') ++digits;
  const std::string unit = s.substr(digits);
  const int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
  if (digits > 0 && digits < 12 && shift >= 0) {
    const std::uint64_t bytes = std::stoull(s.substr(0, digits)) << shift;
    if (bytes >= kMachineMemoryLeast && bytes <= kMachineMemoryMost && bytes % 4096 == 0) return bytes;
  }
  Tell({"--memory", Shown(s) + ": a size is bytes, or K, M or G of them, whole 4 KiB pages from 4M to 4G"});
  return std::nullopt;
}

}  // namespace

int Format(const FormatOptions& o) {
  if (BytesRefusedOnTerminal(o.output)) return kExitBadInput;
  std::vector<CommandPath> paths{{"the probe file", o.file, false}};
  if (o.output) paths.push_back({"--output", *o.output, true});
  if (o.emitRaw) paths.push_back({"--emit-raw", *o.emitRaw, true});
  if (SameFileRefused(paths)) return kExitBadInput;
  const auto view = ViewOptions(o.json, false, o.jsonl, o.entries, o.selection, o.diagnostics);
  if (!view) return kExitBadInput;
  const auto memory = MachineMemory(o.memory);
  if (!memory) return kExitBadInput;
  const auto image = ReadInput(o.file, [&] { return LoadProbeFile(o.file); });
  if (!image) return kExitBadInput;
  if (o.emitRaw) {
    const SelectionOptions& s = o.selection;
    const bool filtered = s.records || !s.keys.empty() || !s.errorCodes.empty() || s.anomalies;
    if (!o.output && !o.json && !o.jsonl && !o.entries && !o.diagnostics && !filtered)
      return EmitRaw(*o.emitRaw, *image);
    Tell({"--emit-raw", kEmitRawAlone});
    return kExitBadInput;
  }
  const ProbeOutcome r = RunProbe(*image, o.diagnostics, *memory);
  if (r.failure) {
    Tell({InputName(o.file), *r.failure});
    return kExitNotDone;
  }
  Record record = DecodeRecord(r.record);
  std::FILE* const text = TextStream(o.quiet, o.output && IsStandardOutput(*o.output));
  UseTextStyle(o.text, text);
  Console console(text, nullptr);
  bool sound = true;
  if (o.jsonl && !r.Delivered()) {
    // Nothing delivered is no record line: the outcome's line says why.
    console.Print(FormatLineJson({o.file, *image, r, record, o.diagnostics, false}));
  } else if (o.jsonl) {
    if (view->selection.Takes(1)) sound = PrintRecordLines(record, o.file, *view, console);
  } else {
    KeepSelected(view->selection, record);
    sound = record.Sound();
    const FormatReport report{o.file, *image, r, record, o.diagnostics, view->Lines()};
    console.Print(o.json ? FormatJson(report) : FormatText(report));
  }
  const bool written = !o.output || WriteOutput(*o.output, r);
  const auto beyond = view->selection.Beyond(1);
  if (beyond) Tell({InputName(o.file), *beyond});
  // A record the decoder finds fault with was delivered, but it is not the record the
  // driver should have made: not done.
  const bool done = r.Accepted() && r.Delivered() && sound && !beyond && written;
  return Finish(console, done ? kExitDone : kExitNotDone);
}

namespace {

// One file of `decode`, as if it were alone; answers its exit status.
int DecodeFile(const DecodeOptions& o, const std::string& file, const LogDecodeOptions& view, Console& console) {
  if (o.summary) {
    const auto status = ReadInput(file, [&] {
      InputFile in(file);
      return SummarizeRecordFile(in, file, o.json, view.selection, console);
    });
    return status ? *status : kExitBadInput;
  }
  int status = kExitBadInput;
  const auto bytes = ReadInput(file, [&] { return ReadRecordFile(file, view, console, status); });
  if (!bytes) return status;   // unusable, and told
  if (!*bytes) return status;  // a record log, decoded as it was read
  Record record = DecodeRecord(**bytes);
  bool sound = true;
  if (view.Lines()) {
    if (view.selection.Takes(1)) sound = PrintRecordLines(record, file, view, console);
  } else {
    const bool shown = KeepSelected(view.selection, record);
    sound = record.Sound();
    if (o.json)
      console.Print(RecordFileJson(record, file, o.diagnostics));
    else if (shown)
      console.Print(RecordText(record, o.brief, view.RecordTitle()) + (o.diagnostics ? BuildStepsText(record) : ""));
  }
  const auto beyond = view.selection.Beyond(1);
  if (beyond) Tell({InputName(file), *beyond});
  return ShownStatus(sound, !beyond);
}

// Of the statuses of several files, the one that says most went wrong.
int Worst(int a, int b) {
  const auto rank = [](int s) { return s == kExitBadInput ? 2 : s == kExitNotDone ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace

int Decode(const DecodeOptions& o) {
  const auto view = ViewOptions(o.json, o.brief, o.jsonl, o.entries, o.selection, o.diagnostics);
  if (!view) return kExitBadInput;
  // Standard input is read once: named again, it would be read as empty.
  if (std::count_if(o.files.begin(), o.files.end(), [](const std::string& f) { return IsStandardStream(f); }) > 1) {
    Tell({InputName("-"), "is named more than once: it can be read only once"});
    return kExitBadInput;
  }
  if (o.follow && o.files.size() > 1) {
    Tell({"--follow", "follows one record log: " + std::to_string(o.files.size()) + " files were given"});
    return kExitBadInput;
  }
  std::FILE* const text = TextStream(o.quiet, false);
  UseTextStyle(o.text, text);
  Console console(text, nullptr);
  if (o.follow) {
    LogDecodeOptions lines = *view;
    lines.jsonl = lines.jsonl || lines.json;
    const std::string& file = o.files.front();
    const auto status = ReadInput(file, [&] { return FollowLog(file, lines, console, o.last); });
    return status ? Finish(console, *status) : kExitBadInput;
  }
  // Each file decoded as if alone, one after another, its text named when there are
  // several; an unusable one is told and the rest still decoded, as cat goes on.
  int status = kExitDone;
  bool shown = false;  // a file's text before this one's, to be kept apart by a blank line
  LogDecodeOptions each = *view;
  for (const std::string& file : o.files) {
    if (o.files.size() > 1) each.named = InputName(file);
    if (shown && !o.json && !each.Lines()) console.Print("\n");
    const int one = DecodeFile(o, file, each, console);
    shown = shown || one != kExitBadInput;
    status = Worst(status, one);
  }
  return Finish(console, status);
}

int Run(const RunCommandOptions& o) {
  if (BytesRefusedOnTerminal(o.log) || BytesRefusedOnTerminal(o.view)) return kExitBadInput;
  std::vector<CommandPath> paths;
  if (o.scenario) paths.push_back({"the scenario", *o.scenario, false});
  if (o.log) paths.push_back({"--log", *o.log, true});
  if (o.view) paths.push_back({"--view", *o.view, true});
  if (SameFileRefused(paths)) return kExitBadInput;
  const auto memory = MachineMemory(o.memory);
  if (!memory) return kExitBadInput;
  const auto scenario = ReadInput(o.scenario.value_or(kDefaultScenarioName), [&] { return LoadScenario(o.scenario); });
  if (!scenario) return kExitBadInput;
  std::FILE* const text = TextStream(false,
                                     (o.log && IsStandardOutput(*o.log)) || (o.view && IsStandardOutput(*o.view)));
  UseTextStyle(o.text, text);
  Console console(text, !o.quiet && ::isatty(STDERR_FILENO) ? stderr : nullptr);
  RunOptions options;
  options.log = o.log;
  options.memory = *memory;
  // --quiet and --json keep to the summary: records as text would be in the way of both.
  const bool printRecords = !o.quiet && !o.json;
  if (printRecords) {
    const std::string name = !o.scenario                     ? kDefaultScenarioName
                             : IsStandardStream(*o.scenario) ? "(standard input)"
                                                             : *o.scenario;
    console.Print(RunHeadingText(name, *scenario));
  }
  // The page's file is opened before the run, as the log is, so that a page that
  // cannot be written is told at once; its temporary waits beside it meanwhile.
  OutputFile pageFile;
  if (o.view)
    if (const auto refused = pageFile.Open(*o.view, OutputFile::Kind::kWhole)) {
      Tell(*refused);
      return kExitNotDone;
    }
  // The page of the records delivered, said to come from the log when there is one,
  // built as they are delivered.
  std::optional<RunPage> page;
  if (o.view) page.emplace(pageFile, o.log.value_or("run"));
  if (printRecords || page)
    options.delivered = [&](const std::vector<std::uint8_t>& record, std::uint64_t index) {
      if (printRecords) console.Print(RunRecordText(DecodeRecord(record), index));
      if (!page) return;
      if (const auto givenUp = page->Add(record, index)) {
        console.EndProgress();
        Tell(*givenUp);
      }
    };
  const RunResult result = RunScenario(*scenario, options, console);
  if (result.failure) {
    Tell(*result.failure);
    return kExitNotDone;
  }
  const auto unviewed = page ? page->Write() : std::nullopt;
  if (unviewed && !page->GivenUp()) Tell(*unviewed);  // a page given up was told when it was
  console.Print(o.json ? RunJson(o.scenario, *scenario, result, options) : SummaryText(result, options));
  if (result.logStop) Tell(*result.logStop);
  return Finish(console, result.Whole() && !unviewed ? kExitDone : kExitNotDone);
}

}  // namespace cli
