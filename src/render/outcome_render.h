#pragma once
// What the commands print around the records they decode: the call and READ of
// `format`, the heading and summary of `run`, the framing of a decoded record log.
// Each in text and in JSON; renderers only render, the commands choose and print.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "decode/decoder.h"
#include "probe/probe_image.h"
#include "render/render.h"
#include "run/probe_run.h"
#include "run/scenario_run.h"

namespace cli {

// `format`: the probe file's call, what the stand-in made of it, the record decoded.
struct FormatReport {
  const std::string& file;
  const ProbeImage& image;
  const ProbeOutcome& outcome;
  const Record& record;
  bool diagnostics = false;   // the alert builder's diagnostics are shown
  bool anomalyLines = false;  // the record as its anomalies, a line each (--anomalies)
};
std::string FormatText(const FormatReport& report);
std::string FormatJson(const FormatReport& report);
// format --jsonl that delivered nothing: its outcome as one line, form "format_line".
std::string FormatLineJson(const FormatReport& report);

// `decode` of a record file.
// `alertBuild` adds what the alert builder did, read back from the record.
std::string RecordFileJson(const Record& record, const std::string& file, bool alertBuild = false);
// JSON Lines: the record as one line, or each of its entries as one, then, when the
// record has marks of its own, one line of them (form "record_problem_line").
std::string RecordLineJson(const Record& record, const RecordPlace& place, const std::string& file,
                           bool alertBuild = false);
void AppendEntryLinesJson(std::string& out, const Record& record, const RecordPlace& place, const std::string& file);

// `run`: the heading, each record as the reader takes it, the summary.
std::string RunHeadingText(const std::string& name, const Scenario& scenario);
std::string RunRecordText(const Record& record, std::uint64_t index);
std::string SummaryText(const RunResult& result, const RunOptions& options);

// `decode` of a record log, printed a record at a time: the log's framing in text...
struct LogShape {
  std::uint32_t version = 0;
  std::uint64_t records = 0;  // whole records
  std::optional<std::string> cutShort;
};
// The heading of a log's text; `file`, when given, names the log (when several are shown).
std::string LogHeadingText(const LogShape& shape, const std::string& file = "");
std::string LogRecordText(const Record& record, std::uint64_t index, std::uint64_t offset, bool brief);
std::string LogEndText(const LogShape& shape);

// ... and as one JSON object with its keys in the library's order (sorted), the
// records streamed between "form" and "sound".
class JsonLogText {
 public:
  std::string Begin(const std::string& file, const LogShape& shape);
  // Appends the record's text to `out`, which the caller may keep for the next.
  void Record(std::string& out, const cli::Record& record, const RecordPlace& place, bool alertBuild = false);
  std::string End(const LogShape& shape, bool sound) const;

 private:
  bool any_ = false;
};

}  // namespace cli
