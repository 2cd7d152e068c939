// The JSON renderer of what the commands print around their records.
#include <cstdio>

#include "decode/alert_build.h"
#include "decode/record_tables.h"
#include "probe/probe_alert.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "text/hex_text.h"

namespace cli {

namespace {

std::string FarText(platform::FarPtr p) { return cli::FarText(p.selector, p.offset); }

template <typename T>
nlohmann::json OrNull(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json();
}

nlohmann::json DiagnosticsJson(const std::vector<Diagnostic>& list) {
  nlohmann::json j = nlohmann::json::array();
  for (const Diagnostic& d : list)
    j.push_back({{"code", d.code}, {"value", d.value}, {"meaning", DiagnosticMeaning(d.code)}});
  return j;
}

// The record's "alert_build", when asked for.
nlohmann::json AlertBuildMembers(const Record& record, bool asked, const AlertHeader& block = {}) {
  return asked ? nlohmann::json{{"alert_build", BuildStepsJson(record, block)}} : nlohmann::json::object();
}

nlohmann::json CallJson(const ProbeImage& image, const ProbeOutcome& r) {
  return {{"function", image.function},    {"number", image.number},
          {"probe", FarText(image.probe)}, {"submit_status", FarText(r.statusAt)},
          {"tool_status", r.toolStatus},   {"arguments_intact", r.argumentsIntact}};
}

// What format did, the members of its document and of its outcome line but the record.
nlohmann::json OutcomeMembers(const FormatReport& report, const char* form) {
  const ProbeOutcome& r = report.outcome;
  nlohmann::json j = nlohmann::json::object();
  j["file"] = report.file;
  j["call"] = CallJson(report.image, r);
  j["status"] = OrNull(r.status);
  j["status_meaning"] = r.status ? StatusMeaning(*r.status) : "no status was written";
  j["handoff_answer"] = OrNull(r.handoffAnswer);
  j["read"] = r.readIssued ? nlohmann::json{{"status", r.readStatus}, {"count", r.readCount}} : nlohmann::json();
  j["delivered"] = r.Delivered();
  j["diagnostics"] = report.diagnostics ? DiagnosticsJson(r.diagnostics) : nlohmann::json();
  j["form"] = form;
  j["schema_version"] = kSchemaVersion;
  return j;
}

}  // namespace

std::string FormatLineJson(const FormatReport& report) {
  return JsonLine(OutcomeMembers(report, "format_line")) + "\n";
}

std::string FormatJson(const FormatReport& report) {
  const ProbeOutcome& r = report.outcome;
  const nlohmann::json j = OutcomeMembers(report, "format");
  // Nothing delivered is no record, rather than an empty one the decoder finds fault with.
  return DocumentJsonText(j, "record", r.Delivered() ? &report.record : nullptr, RecordPlace{},
                          AlertBuildMembers(report.record, report.diagnostics, AlertHeaderOf(report.image)));
}

std::string RecordFileJson(const Record& record, const std::string& file, bool alertBuild) {
  return DocumentJsonText({{"file", file}, {"form", "record"}, {"schema_version", kSchemaVersion}}, "record", &record,
                          RecordPlace{}, AlertBuildMembers(record, alertBuild));
}

std::string RecordLineJson(const Record& record, const RecordPlace& place, const std::string& file, bool alertBuild) {
  std::string out;
  nlohmann::json more = AlertBuildMembers(record, alertBuild);
  more.update({{"file", file}, {"form", "record_line"}, {"schema_version", kSchemaVersion}});
  AppendRecordJson(out, record, place, more, kJsonLine);
  return out + "\n";
}

void AppendEntryLinesJson(std::string& out, const Record& record, const RecordPlace& place, const std::string& file) {
  const nlohmann::json logOffset = place.logOffset ? nlohmann::json(*place.logOffset) : nlohmann::json();
  for (const Entry& e : record.entries) {
    AppendEntryJson(out, e,
                    {{"file", file},
                     {"form", "entry_line"},
                     {"log_offset", logOffset},
                     {"record_index", place.index},
                     {"schema_version", kSchemaVersion}},
                    kJsonLine);
    out += '\n';
  }
  // What is wrong with the record as a whole belongs to none of its entries' lines.
  if (record.anomalies.empty()) return;
  out += JsonLine({{"anomalies", record.anomalies},
                   {"file", file},
                   {"form", "record_problem_line"},
                   {"length", record.length},
                   {"log_offset", logOffset},
                   {"record_index", place.index},
                   {"schema_version", kSchemaVersion},
                   {"sound", record.Sound()}});
  out += '\n';
}

std::string JsonLogText::Begin(const std::string& file, const LogShape& shape) {
  return "{\n  \"cut_short\": " + (shape.cutShort ? JsonLine(*shape.cutShort) : "null") +
         ",\n  \"file\": " + JsonLine(file) + ",\n  \"form\": \"log\",\n  \"records\": [";
}

void JsonLogText::Record(std::string& out, const cli::Record& record, const RecordPlace& place, bool alertBuild) {
  out += any_ ? ",\n    " : "\n    ";
  AppendRecordJson(out, record, place, AlertBuildMembers(record, alertBuild), 2);
  any_ = true;
}

std::string JsonLogText::End(const LogShape& shape, bool sound) const {
  return std::string(any_ ? "\n  ]" : "]") + ",\n  \"schema_version\": " + std::to_string(kSchemaVersion) +
         ",\n  \"sound\": " + (sound ? "true" : "false") + ",\n  \"version\": " + std::to_string(shape.version) +
         "\n}\n";
}

}  // namespace cli
