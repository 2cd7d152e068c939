#include "cli/log_decode.h"

#include <cstdint>
#include <optional>

#include "cli/commands.h"
#include "cli/decoder.h"
#include "cli/outcome_render.h"
#include "cli/record_log.h"

namespace cli {

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(InputFile& in) : in_(in) {}
  std::size_t Read(std::uint8_t* to, std::size_t n) override { return in_.Read(to, n); }

 private:
  InputFile& in_;
};

void Rewind(InputFile& in) {
  if (!in.Rewind())
    throw InputError("",
                     "a record log is read twice, to count its records before it shows them: give it as a file, "
                     "not a pipe");
}

// The first pass: how many whole records, and how the log ends.
LogShape Measure(InputFile& in) {
  Rewind(in);
  FileSource source(in);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) throw InputError("", *unreadable);
  while (reader.Next()) {}
  return {reader.Version(), reader.Records(), reader.CutShort()};
}

// The log's text or JSON, a record at a time.
class LogPrinter {
 public:
  LogPrinter(Console& out, const std::string& file, const LogShape& shape, const LogDecodeOptions& o)
      : out_(out), shape_(shape), options_(o) {
    out_.Print(o.json ? json_.Begin(file, shape) : LogHeadingText(shape));
  }
  void Record(const cli::Record& record, std::uint64_t index, std::uint64_t offset) {
    if (!options_.json) {
      out_.Print(LogRecordText(record, index, offset, options_.brief));
      return;
    }
    // One buffer for every record: a record's JSON runs to hundreds of kilobytes.
    text_.clear();
    json_.Record(text_, record, index, offset);
    out_.Print(text_);
  }
  void End(bool sound) { out_.Print(options_.json ? json_.End(shape_, sound) : LogEndText(shape_)); }

 private:
  Console& out_;
  const LogShape& shape_;
  const LogDecodeOptions& options_;
  JsonLogText json_;
  std::string text_;
};

}  // namespace

int DecodeLogFile(InputFile& in, const std::string& file, const LogDecodeOptions& o, Console& out) {
  const LogShape shape = Measure(in);
  Rewind(in);
  FileSource source(in);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) throw InputError("", "changed while it was read: " + *unreadable);

  LogPrinter printer(out, file, shape, o);
  bool sound = !shape.cutShort;
  // Only the records the first pass counted: what a run appends meanwhile is not shown.
  while (reader.Records() < shape.records) {
    const LogRecord* r = reader.Next();
    if (!r) break;
    const Record record = DecodeRecord(r->bytes);
    sound = sound && record.Sound();
    printer.Record(record, reader.Records(), r->offset);
  }
  const bool whole = reader.Records() == shape.records;
  printer.End(sound && whole);
  if (!whole) {
    Tell({file, "changed while it was read: " + std::to_string(reader.Records()) + " of its " +
                    std::to_string(shape.records) + " records were there the second time"});
    return kExitNotDone;
  }
  return sound ? kExitDone : kExitNotDone;
}

}  // namespace cli
