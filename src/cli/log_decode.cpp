#include "cli/log_decode.h"

#include <cstdint>
#include <optional>

#include "cli/commands.h"
#include "decode/alert_build.h"
#include "decode/input_source.h"
#include "decode/record_log.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "text/standard_stream.h"

namespace cli {

namespace {

void Rewind(InputFile& in) {
  if (!in.Rewind()) throw InputError("", "a record log is read twice, to count its records, and this one cannot be");
}

// The first pass: how many whole records, and how the log ends.
LogShape Measure(InputFile& in) {
  Rewind(in);
  InputSource source(in);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) throw InputError("", *unreadable);
  while (reader.Next()) {}
  return {reader.Version(), reader.Records(), reader.CutShort()};
}

// Each record shown, in the form the options ask for, a record at a time.
class RecordPrinter {
 public:
  RecordPrinter(Console& out, const std::string& file, const LogDecodeOptions& o)
      : out_(out), file_(file), options_(o) {}

  void Heading(const LogShape& shape) {
    out_.Print(options_.json ? json_.Begin(file_, shape) : LogHeadingText(shape, options_.named));
  }
  // Prints what the selection keeps of the record; answers whether that was sound.
  bool Record(cli::Record record, const RecordPlace& place, bool inLog) {
    if (!options_.selection.Apply(record)) return true;
    // One buffer for every record: a record's JSON runs to hundreds of kilobytes.
    text_.clear();
    if (options_.jsonl && options_.entries)
      AppendEntryLinesJson(text_, record, place, file_);
    else if (options_.jsonl)
      text_ = RecordLineJson(record, place, file_, options_.diagnostics);
    else if (options_.Lines())
      text_ = Named(AnomalyLinesText(record, place.index));
    else if (options_.json)
      json_.Record(text_, record, place, options_.diagnostics);
    else if (inLog)
      text_ = LogRecordText(record, place.index, *place.logOffset, options_.brief);
    else
      text_ = RecordText(record, options_.brief, options_.RecordTitle());
    if (options_.diagnostics && !options_.json && !options_.Lines()) text_ += BuildStepsText(record);
    out_.Print(text_);
    return record.Sound();
  }
  void End(const LogShape& shape, bool sound) {
    if (options_.Lines()) return;
    out_.Print(options_.json ? json_.End(shape, sound) : LogEndText(shape));
  }

 private:
  // Lines picked out one at a time (by grep) each say their file, as grep's do.
  std::string Named(const std::string& lines) const {
    if (options_.named.empty()) return lines;
    std::string out;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      const std::size_t next = end == std::string::npos ? lines.size() : end + 1;
      out += options_.named + ": " + lines.substr(at, next - at);
      at = next;
    }
    return out;
  }

  Console& out_;
  const std::string& file_;
  const LogDecodeOptions& options_;
  JsonLogText json_;
  std::string text_;
};

// What the selection asked for beyond the log's whole records, and a cut within the
// selection, told on standard error whatever the form of what was shown (the text and
// the JSON show a cut too); answers whether the records selected were all there.
bool TellWhatWasMissing(const std::string& file, const Selection& s, std::uint64_t whole,
                        const std::optional<std::string>& cutShort) {
  bool all = true;
  if (cutShort && s.ReachesPast(whole)) {
    Tell({InputName(file), "cut short: " + *cutShort});
    all = false;
  }
  if (const auto beyond = s.Beyond(whole)) {
    Tell({InputName(file), *beyond});
    all = false;
  }
  return all;
}

// Lines: the log read once, each record printed as it comes.
int StreamLog(InputFile& in, const std::string& file, const LogDecodeOptions& o, Console& out) {
  Rewind(in);  // past the magic only, which a pipe's buffer still holds
  InputSource source(in);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) throw InputError("", *unreadable);
  RecordPrinter printer(out, file, o);
  bool sound = true;
  while (!o.selection.After(reader.Records() + 1)) {
    const LogRecord* r = reader.Next();
    if (!r) break;
    if (!o.selection.Takes(reader.Records())) continue;
    sound = printer.Record(DecodeRecord(r->bytes), {reader.Records(), r->offset}, true) && sound;
  }
  const bool all = TellWhatWasMissing(file, o.selection, reader.Records(), reader.CutShort());
  return ShownStatus(sound, all);
}

}  // namespace

int DecodeLogFile(InputFile& in, const std::string& file, const LogDecodeOptions& o, Console& out) {
  if (o.Lines()) return StreamLog(in, file, o, out);
  const LogShape shape = Measure(in);
  Rewind(in);
  InputSource source(in);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) throw InputError("", "changed while it was read: " + *unreadable);

  RecordPrinter printer(out, file, o);
  printer.Heading(shape);
  bool sound = true;
  // Only the records the first pass counted: what a run appends meanwhile is not shown.
  while (reader.Records() < shape.records && !o.selection.After(reader.Records() + 1)) {
    const LogRecord* r = reader.Next();
    if (!r) break;
    if (!o.selection.Takes(reader.Records())) continue;
    sound = printer.Record(DecodeRecord(r->bytes), {reader.Records(), r->offset}, true) && sound;
  }
  const bool whole = reader.Records() == shape.records || o.selection.After(reader.Records() + 1);
  const bool cutWithin = shape.cutShort && o.selection.ReachesPast(shape.records);
  printer.End(shape, sound && whole && !cutWithin);
  if (!whole) {
    Tell({InputName(file), "changed while it was read: " + std::to_string(reader.Records()) + " of its " +
                               std::to_string(shape.records) + " records were there the second time"});
    return kExitNotDone;
  }
  const bool all = TellWhatWasMissing(file, o.selection, shape.records, shape.cutShort);
  return ShownStatus(sound, all);
}

bool PrintRecordLines(const Record& record, const std::string& file, const LogDecodeOptions& o, Console& out) {
  RecordPrinter printer(out, file, o);
  return printer.Record(record, RecordPlace{}, false);
}

bool PrintLogRecord(const Record& record, const RecordPlace& place, const std::string& file, const LogDecodeOptions& o,
                    Console& out) {
  RecordPrinter printer(out, file, o);
  return printer.Record(record, place, true);
}

}  // namespace cli
