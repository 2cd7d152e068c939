// The text renderer of what the commands print around their records.
#include <cstdio>
#include <string_view>

#include "decode/alert_build.h"
#include "decode/record_tables.h"
#include "probe/probe_alert.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "text/hex_text.h"
#include "text/standard_stream.h"
#include "text/text_style.h"
#include "text/words.h"

namespace cli {

namespace {

std::string FarText(platform::FarPtr p) { return cli::FarText(p.selector, p.offset); }

std::string CallText(const ProbeImage& image, const ProbeOutcome& r) {
  return "report entry: function " + std::to_string(image.function) + ", probe number " + HexWord(image.number) +
         ", probe block " + FarText(image.probe) + ", SubmitStatus " + FarText(r.statusAt) +
         (r.toolStatus ? " (the tool's)" : "") + "\n";
}

std::string StatusText(const ProbeOutcome& r) {
  std::string out = r.status ? "status: " + std::to_string(*r.status) + " (" + StatusMeaning(*r.status) + ")\n"
                             : "status: none written (a null or unwritable SubmitStatus)\n";
  if (!r.argumentsIntact) out += Anomaly("the call's argument words were changed on the caller's stack") + "\n";
  if (r.handoffAnswer)
    out += "handoff: answered " + std::to_string(*r.handoffAnswer) +
           (*r.handoffAnswer == QORDD_STATUS_RECORD_WAITING ? " to a call with function code 0: a record waits\n"
                                                            : " to a call with function code 0: no record waits\n");
  return out;
}

std::string ReadText(const ProbeImage& image, const ProbeOutcome& r) {
  if (!r.readIssued) return "READ: not issued: no record waits, and a READ would wait for one\n";
  return "READ: status " + HexWord(r.readStatus) +
         (r.Delivered() ? ", " + std::to_string(r.readCount) + " bytes delivered\n"
                        : ": nothing delivered (a buffer of " + std::to_string(image.readCount) + " bytes)\n");
}

std::string DiagnosticsText(const std::vector<Diagnostic>& list) {
  std::string out = "alert builder diagnostics: " + (list.empty() ? std::string("none") : std::to_string(list.size())) +
                    "\n";
  for (const Diagnostic& d : list)
    out += "  " + HexWord(d.code) + " value " + HexWord(d.value) + " (" + std::to_string(d.value) +
           "): " + DiagnosticMeaning(d.code) + "\n";
  return out;
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

std::string TallyRow(const DriverTally& t) {
  char b[160];
  std::snprintf(b, sizeof b, "  %-16s %9llu %6llu %8llu %7llu %7llu %10llu  ", t.name.c_str(),
                static_cast<unsigned long long>(t.probes), static_cast<unsigned long long>(t.calls),
                static_cast<unsigned long long>(t.accepted), static_cast<unsigned long long>(t.dropped),
                static_cast<unsigned long long>(t.rejected), static_cast<unsigned long long>(t.notPlaced));
  std::string s = b;
  if (t.refusals.empty()) s += "none";
  bool first = true;
  for (const auto& [status, n] : t.refusals) {
    s += std::string(first ? "" : ", ") + std::to_string(status) + " x" + Count(n);
    first = false;
  }
  return s + "\n";
}

}  // namespace

std::string FormatText(const FormatReport& report) {
  const ProbeOutcome& r = report.outcome;
  std::string out = CallText(report.image, r) + StatusText(r) + ReadText(report.image, r);
  if (report.diagnostics)
    out += DiagnosticsText(r.diagnostics) + BuildStepsText(report.record, AlertHeaderOf(report.image));
  if (r.Delivered()) out += report.anomalyLines ? AnomalyLinesText(report.record, 1) : RecordText(report.record, false);
  return out;
}

std::string RunHeadingText(const std::string& name, const Scenario& scenario) {
  return Heading("scenario " + name + ": " + std::to_string(scenario.drivers.size()) + " calling drivers, " +
                 Count(scenario.Probes()) + " probes") +
         "\n\n";
}

std::string RunRecordText(const Record& record, std::uint64_t index) {
  return RecordText(record, true, "record " + Count(index)) + "\n";
}

std::string SummaryText(const RunResult& r, const RunOptions& options) {
  std::string out = Heading("summary") + "\n";
  char head[160];
  std::snprintf(head, sizeof head, "  %-16s %9s %6s %8s %7s %7s %10s  %s\n", "driver", "submitted", "calls", "accepted",
                "dropped", "refused", "not placed", "refusals by status");
  out += head;
  for (const DriverTally& d : r.drivers) out += TallyRow(d);
  out += TallyRow(r.Total());
  out += "  delivered: " + Plural(r.delivered, "record", "records");
  if (options.log)
    out += ", logged " + Count(r.logged) + " of " + Count(r.delivered) + " to " + OutputName(*options.log);
  out += "\n";
  if (r.readErrors) out += "  reads that ended in an error: " + Count(r.readErrors) + "\n";
  return out;
}

std::string LogHeadingText(const LogShape& shape, const std::string& file) {
  return Heading("record log" + (file.empty() ? "" : " of " + file) + ": version " + std::to_string(shape.version) +
                 ", " + Count(shape.records) + " whole record" + (shape.records == 1 ? "" : "s")) +
         "\n";
}

std::string LogRecordText(const Record& record, std::uint64_t index, std::uint64_t offset, bool brief) {
  std::string at;
  AppendOffset(at, offset, 0);
  const std::string text = RecordText(record, brief, "record " + Count(index) + " (log offset " + at + ")");
  // Every line after the heading begins with the record's index, so that a line picked
  // out of a log's text (by grep) says which record it is of.
  std::string column;
  AppendDecimal(column, index, 6);
  column += ' ';
  std::string out = "\n";
  out.reserve(text.size() + text.size() / 8);
  std::size_t from = text.find('\n') + 1;
  out.append(text, 0, from);
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from) + 1;
    const std::string_view line(text.data() + from, end - from);
    out += line.starts_with("offset length") ? "record " : column;
    out += line;
    from = end;
  }
  return out;
}

std::string LogEndText(const LogShape& shape) {
  if (!shape.cutShort) return "";
  return "\n" +
         Anomaly("log cut short: " + *shape.cutShort + "; decoded up to its last whole record (" +
                 Count(shape.records) + ")") +
         "\n";
}

}  // namespace cli
