// The record and log decoder alone, in process, with every renderer and the summary.
// The first byte picks one of a few fixed selections (its low 3 bits) and a renderer
// (the next 3); the rest is a record log when it begins with the log's magic, else a
// record. The log is read as `decode` reads it, a record at a time (LogReader), and
// must give the same records as the log read whole (ReadLog). Every JSON printed must
// read back (JSON Lines each a line of its own), the anomaly lines must be as many as
// the summary counts, and (for the renderer that shows only the summary) the summary's
// text and JSON are rendered at the end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/alert_build.h"
#include "decode/decoder.h"
#include "decode/log_summary.h"
#include "decode/record_log.h"
#include "decode/selection.h"
#include "fuzz/reader_checks.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "render/summary_render.h"

namespace {

constexpr const char* kTarget = "fuzz_record_decoder";

// The selections the first byte picks from, as the command line would give them.
cli::SelectionOptions Options(unsigned which) {
  cli::SelectionOptions o;
  switch (which) {
    case 1: o.anomalies = true; break;
    case 2: o.keys = {"0x0901"}; break;
    case 3: o.keys = {"error_entry", "0x0406", "2"}; break;
    case 4: o.errorCodes = {"0x0301", "0"}; break;
    case 5: o.records = "2-"; break;
    case 6:
      o.records = "1";
      o.anomalies = true;
      break;
    case 7:
      o.records = "1-3";
      o.keys = {"2305"};
      o.errorCodes = {"769"};
      break;
    default: break;
  }
  return o;
}

enum class Render { Text, Brief, Document, Lines, EntryLines, AnomalyLines, Diagnostics, SummaryOnly };

std::size_t Count(const std::string& text, char c) {
  std::size_t n = 0;
  for (const char x : text) n += x == c;
  return n;
}

// Each line of `text` read back as JSON.
void ExpectJsonLines(const std::string& text) {
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) fuzzing::Finding(kTarget, "JSON Lines that do not end with a line break");
    fuzzing::ExpectJson(kTarget, std::string_view(text).substr(from, end - from), true);
    from = end + 1;
  }
}

class Decoding {
 public:
  Decoding(const cli::Selection& selection, Render render) : selection_(selection), render_(render) {}

  void Take(cli::Record record, const cli::RecordPlace& place, bool inLog) {
    if (!selection_.Apply(record)) return;
    const std::uint64_t before = summary_.anomalies;
    summary_.Add(record, place.index);
    Show(record, place, inLog);
    // The anomaly lines are the summary's anomalies, one line each.
    if (Count(cli::AnomalyLinesText(record, place.index), '\n') != summary_.anomalies - before)
      fuzzing::Finding(kTarget, "the anomaly lines are not as many as the summary's anomalies");
  }

  void Finish(const cli::SummaryReport& shape, const cli::LogShape& log) {
    if (render_ == Render::Document && json_) {
      text_ = *json_;
      text_ += jsonLog_.End(log, true);
      const nlohmann::json doc = fuzzing::ReadJson(kTarget, text_);
      if (!doc.contains("records") || doc["records"].size() != documentRecords_)
        fuzzing::Finding(kTarget, "the log's JSON document holds another number of records");
    }
    if (render_ == Render::Text && shape.log) text_ = cli::LogHeadingText(log) + cli::LogEndText(log);
    if (summary_.firstAnomalies.size() > cli::LogSummary::kAnomaliesKept)
      fuzzing::Finding(kTarget, "the summary kept more anomalies than it keeps");
    if (render_ != Render::SummaryOnly) return;
    cli::SummaryReport report = shape;
    report.counts = summary_;
    cli::SummaryReportText(report);
    fuzzing::ExpectJson(kTarget, cli::SummaryReportJson(report));
  }

  void BeginLog(const cli::LogShape& log) {
    if (render_ == Render::Document) json_ = jsonLog_.Begin("fuzz.log", log);
  }

 private:
  void Show(const cli::Record& record, const cli::RecordPlace& place, bool inLog) {
    text_.clear();
    switch (render_) {
      case Render::Text:
      case Render::Brief:
        text_ = inLog ? cli::LogRecordText(record, place.index, *place.logOffset, render_ == Render::Brief)
                      : cli::RecordText(record, render_ == Render::Brief);
        break;
      case Render::Document:
        if (inLog) {
          jsonLog_.Record(*json_, record, place, place.index % 2 == 0);
          ++documentRecords_;
        } else {
          fuzzing::ExpectJson(kTarget, cli::RecordFileJson(record, "fuzz.bin", true));
          fuzzing::ExpectJson(kTarget, cli::RecordJsonText(record, place, nlohmann::json::object()));
        }
        break;
      case Render::Lines: ExpectJsonLines(cli::RecordLineJson(record, place, "fuzz.log")); break;
      case Render::EntryLines:
        cli::AppendEntryLinesJson(text_, record, place, "fuzz.log");
        ExpectJsonLines(text_);
        // One line an entry, and one more for what is wrong with the record itself.
        if (Count(text_, '\n') != record.entries.size() + (record.anomalies.empty() ? 0 : 1))
          fuzzing::Finding(kTarget, "JSON Lines of entries are not one line an entry and one for the record's marks");
        break;
      case Render::AnomalyLines: break;  // made for every record, in Take
      case Render::Diagnostics:
        text_ = cli::BuildStepsText(record);
        fuzzing::ExpectJson(kTarget, cli::BuildStepsJson(record).dump());
        ExpectJsonLines(cli::RecordLineJson(record, place, "fuzz.log", true));
        break;
      case Render::SummaryOnly: break;
    }
  }

  const cli::Selection& selection_;
  Render render_;
  cli::LogSummary summary_;
  cli::JsonLogText jsonLog_;
  std::optional<std::string> json_;
  std::uint64_t documentRecords_ = 0;
  std::string text_;
};

void DecodeLog(std::span<const std::uint8_t> bytes, const cli::Selection& selection, Decoding& decoding) {
  std::string error;
  const std::optional<cli::Log> whole = cli::ReadLog(bytes, error);
  cli::SpanSource source(bytes);
  cli::LogReader reader(source);
  const std::optional<std::string> unreadable = reader.Begin();
  if (unreadable.has_value() == whole.has_value())
    fuzzing::Finding(kTarget, "the log read whole and a record at a time disagree on whether it can be read");
  if (unreadable) {
    fuzzing::ExpectOneLine(kTarget, *unreadable);
    return;
  }
  // The first pass counts; the second decodes what the selection takes.
  while (reader.Next()) {}
  const cli::LogShape shape{reader.Version(), reader.Records(), reader.CutShort()};
  if (shape.records != whole->records.size() || shape.cutShort != whole->cutShort || shape.version != whole->version)
    fuzzing::Finding(kTarget, "the log read whole and a record at a time give other records");
  if (shape.cutShort) fuzzing::ExpectOneLine(kTarget, *shape.cutShort);
  decoding.BeginLog(shape);
  cli::SpanSource again(bytes);
  cli::LogReader second(again);
  second.Begin();
  while (!selection.After(second.Records() + 1)) {
    const cli::LogRecord* r = second.Next();
    if (!r) break;
    const cli::LogRecord& held = whole->records[second.Records() - 1];
    if (r->bytes != held.bytes || r->offset != held.offset)
      fuzzing::Finding(kTarget, "the log read whole and a record at a time give other bytes");
    if (!selection.Takes(second.Records())) continue;
    decoding.Take(cli::DecodeRecord(r->bytes), {second.Records(), r->offset}, true);
  }
  cli::SummaryReport report;
  report.file = "fuzz.log";
  report.log = true;
  report.version = shape.version;
  report.fileBytes = bytes.size();
  report.cutShort = shape.cutShort;
  report.cutWithin = shape.cutShort && selection.ReachesPast(shape.records);
  decoding.Finish(report, shape);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t which = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const cli::Selection selection = cli::Selection::Parse(Options(which & 7));
  Decoding decoding(selection, static_cast<Render>((which >> 3) & 7));
  if (cli::LooksLikeLog(bytes)) {
    DecodeLog(bytes, selection, decoding);
  } else {
    decoding.Take(cli::DecodeRecord(bytes), {}, false);
    cli::SummaryReport report;
    report.file = "fuzz.bin";
    report.fileBytes = bytes.size();
    decoding.Finish(report, {});
  }
  return 0;
}
