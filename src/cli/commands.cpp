#include "cli/commands.h"

#include <unistd.h>

#include <cstdio>

#include "cli/console.h"
#include "cli/decoder.h"
#include "cli/log_decode.h"
#include "cli/output_file.h"
#include "cli/probe_file.h"
#include "cli/probe_run.h"
#include "cli/record_log.h"
#include "cli/render.h"
#include "cli/scenario.h"
#include "cli/scenario_run.h"

namespace cli {

namespace {

std::string FarText(platform::FarPtr p) {
  char b[16];
  std::snprintf(b, sizeof b, "%04x:%04x", p.selector, p.offset);
  return b;
}

std::string Hex16(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04x", v);
  return b;
}

void Error(const std::string& line) { std::fprintf(stderr, "qordd: %s\n", line.c_str()); }

nlohmann::json DiagnosticsJson(const std::vector<Diagnostic>& list) {
  nlohmann::json j = nlohmann::json::array();
  for (const Diagnostic& d : list) {
    const CodeInfo* info = FindDiagnostic(d.code);
    j.push_back({{"code", d.code}, {"value", d.value}, {"meaning", info ? info->meaning : "not a code of the builder"}});
  }
  return j;
}

std::string DiagnosticsText(const std::vector<Diagnostic>& list) {
  std::string out = "alert builder diagnostics: " + (list.empty() ? std::string("none") : std::to_string(list.size())) + "\n";
  for (const Diagnostic& d : list) {
    const CodeInfo* info = FindDiagnostic(d.code);
    out += "  " + Hex16(d.code) + " value " + Hex16(d.value) + " (" + std::to_string(d.value) + "): " +
           (info ? info->meaning : "not a code of the builder") + "\n";
  }
  return out;
}

// The command's exit status once its output is out: output that could not be written
// is told once, and a command whose output was lost is not done.
int Finish(const Console& out, int status) {
  const std::string failure = out.Failure();
  if (failure.empty()) return status;
  Error("standard output: " + failure);
  return kExitNotDone;
}

// True when done; false when it was not, and said so.
bool WriteOutput(const std::string& path, const ProbeOutcome& r) {
  if (!r.Delivered()) {
    Error(path + ": not written: nothing was delivered");
    return true;  // the exit status tells already that nothing was delivered
  }
  const std::string failure = WriteWholeFile(path, r.record);
  if (failure.empty()) return true;
  Error(path + ": cannot be written: " + failure);
  return false;
}

}  // namespace

int Format(const FormatOptions& o) {
  ProbeImage image;
  try {
    image = LoadProbeFile(o.file);
  } catch (const InputError& e) {
    Error(e.Line(o.file));
    return kExitBadInput;
  }
  const ProbeOutcome r = RunProbe(image, o.diagnostics);
  if (!r.failure.empty()) {
    Error(o.file + ": " + r.failure);
    return kExitNotDone;
  }
  const Record record = DecodeRecord(r.record);
  Console console(stdout, nullptr);
  if (o.json) {
    nlohmann::json j = RecordJson(record);
    j["file"] = o.file;
    j["call"] = {{"function", image.function},
                 {"number", image.number},
                 {"probe", FarText(image.probe)},
                 {"submit_status", FarText(r.statusAt)},
                 {"tool_status", r.toolStatus},
                 {"arguments_intact", r.argumentsIntact}};
    j["status"] = r.status ? nlohmann::json(*r.status) : nlohmann::json();
    j["status_meaning"] = r.status ? StatusMeaning(*r.status) : "no status was written";
    j["handoff_answer"] = r.handoffAnswer ? nlohmann::json(*r.handoffAnswer) : nlohmann::json();
    j["read"] = r.readIssued ? nlohmann::json{{"status", r.readStatus}, {"count", r.readCount}} : nlohmann::json();
    j["delivered"] = r.Delivered();
    j["diagnostics"] = o.diagnostics ? DiagnosticsJson(r.diagnostics) : nlohmann::json();
    console.Print(JsonText(j));
  } else {
    std::string out = "report entry: function " + std::to_string(image.function) + ", probe number " +
                      Hex16(image.number) + ", probe block " + FarText(image.probe) + ", SubmitStatus " +
                      FarText(r.statusAt) + (r.toolStatus ? " (the tool's)" : "") + "\n";
    out += r.status ? "status: " + std::to_string(*r.status) + " (" + StatusMeaning(*r.status) + ")\n"
                    : "status: none written (a null or unwritable SubmitStatus)\n";
    if (!r.argumentsIntact) out += "!! the call's argument words were changed on the caller's stack\n";
    if (r.handoffAnswer)
      out += "handoff: answered " + std::to_string(*r.handoffAnswer) +
             (*r.handoffAnswer == 2 ? " to a call with function code 0: a record waits\n"
                                    : " to a call with function code 0: no record waits\n");
    if (!r.readIssued) {
      out += "READ: not issued: no record waits, and a READ would wait for one\n";
    } else {
      out += "READ: status " + Hex16(r.readStatus) +
             (r.Delivered() ? ", " + std::to_string(r.readCount) + " bytes delivered\n"
                            : ": nothing delivered (a buffer of " + std::to_string(image.readCount) + " bytes)\n");
    }
    if (o.diagnostics) out += DiagnosticsText(r.diagnostics);
    if (r.Delivered()) out += RecordText(record, false);
    console.Print(out);
  }
  const bool written = !o.output || WriteOutput(*o.output, r);
  // A record the decoder finds fault with was delivered, but it is not the record the
  // driver should have made: not done.
  const bool done = r.Accepted() && r.Delivered() && record.Sound() && written;
  return Finish(console, done ? kExitDone : kExitNotDone);
}

int Decode(const DecodeOptions& o) {
  Console console(stdout, nullptr);
  std::vector<std::uint8_t> bytes;
  try {
    InputFile in(o.file);
    std::uint8_t magic[sizeof kLogMagic];
    const std::size_t got = in.Read(magic, sizeof magic);
    if (LooksLikeLog(std::span(magic, got))) return Finish(console, DecodeLogFile(in, o.file, {o.json, o.brief}, console));
    const std::string text = ReadAll(in, {"a record", kRecordMost}, std::string(magic, magic + got));
    bytes.assign(text.begin(), text.end());
  } catch (const InputError& e) {
    Error(e.Line(o.file));
    return kExitBadInput;
  }
  const Record record = DecodeRecord(bytes);
  if (o.json) {
    nlohmann::json j = RecordJson(record);
    j["file"] = o.file;
    j["form"] = "record";
    console.Print(JsonText(j));
  } else {
    console.Print(RecordText(record, o.brief));
  }
  return Finish(console, record.Sound() ? kExitDone : kExitNotDone);
}

int Run(const RunCommandOptions& o) {
  const std::string name = o.scenario ? *o.scenario : kDefaultScenarioName;
  Scenario scenario;
  try {
    scenario = LoadScenario(o.scenario);
  } catch (const InputError& e) {
    Error(e.Line(name));
    return kExitBadInput;
  }
  Console console(stdout, isatty(STDERR_FILENO) ? stderr : nullptr);
  console.Print("scenario " + name + ": " + std::to_string(scenario.drivers.size()) + " calling drivers, " +
                std::to_string(scenario.Probes()) + " probes\n\n");
  RunOptions options;
  options.log = o.log;
  const RunResult result = RunScenario(scenario, options, console);
  if (!result.failure.empty()) {
    Error(result.failure);
    return kExitNotDone;
  }
  console.Print(SummaryText(result, options));
  if (!result.logError.empty()) Error(result.logError);
  return Finish(console, result.Whole() ? kExitDone : kExitNotDone);
}

}  // namespace cli
