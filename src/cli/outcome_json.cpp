// The JSON renderer of what the commands print around their records.
#include <cstdio>

#include "cli/alert_build.h"
#include "cli/outcome_render.h"
#include "cli/record_tables.h"
#include "cli/render.h"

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

nlohmann::json CallJson(const ProbeImage& image, const ProbeOutcome& r) {
  return {{"function", image.function},    {"number", image.number},
          {"probe", FarText(image.probe)}, {"submit_status", FarText(r.statusAt)},
          {"tool_status", r.toolStatus},   {"arguments_intact", r.argumentsIntact}};
}

}  // namespace

std::string FormatJson(const FormatReport& report) {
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
  if (report.diagnostics) j["alert_build"] = BuildStepsJson(report.record);
  return RecordJsonText(report.record, j);
}

std::string RecordFileJson(const Record& record, const std::string& file, bool alertBuild) {
  nlohmann::json more = {{"file", file}, {"form", "record"}};
  if (alertBuild) more["alert_build"] = BuildStepsJson(record);
  return RecordJsonText(record, more);
}

std::string JsonLogText::Begin(const std::string& file, const LogShape& shape) {
  return "{\n  \"cut_short\": " + (shape.cutShort ? JsonLine(*shape.cutShort) : "null") +
         ",\n  \"file\": " + JsonLine(file) + ",\n  \"form\": \"log\",\n  \"records\": [";
}

void JsonLogText::Record(std::string& out, const cli::Record& record, std::uint64_t index, std::uint64_t offset) {
  out += any_ ? ",\n    " : "\n    ";
  AppendRecordJson(out, record, {{"index", index}, {"log_offset", offset}}, 2);
  any_ = true;
}

std::string JsonLogText::End(const LogShape& shape, bool sound) const {
  return std::string(any_ ? "\n  ]" : "]") + ",\n  \"sound\": " + (sound ? "true" : "false") +
         ",\n  \"version\": " + std::to_string(shape.version) + "\n}\n";
}

}  // namespace cli
