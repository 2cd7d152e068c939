#pragma once
// `qordd decode` of records: a record file, or a record log record by record. As a
// document (text, JSON) a log is read twice, first to count its whole records and find
// where it ends (the heading and "cut_short" come before the records), then to decode
// and print each as it is read; as JSON Lines it is read once, each record printed as
// it comes. No pass holds more than one record, so a log of any length decodes in the
// same memory.
#include <string>

#include "decode/decoder.h"
#include "decode/selection.h"
#include "render/render.h"
#include "text/console.h"
#include "text/input_file.h"

namespace cli {

struct LogDecodeOptions {
  bool json = false;
  bool brief = false;
  bool jsonl = false;
  bool entries = false;  // JSON Lines: one line an entry
  Selection selection;
  bool diagnostics = false;  // each record's alert build, read back
  // The file's name in the text's headings and in front of its lines, when several
  // files are decoded together; empty for one, whose text names no file.
  std::string named;

  // What a record's text is headed with: "record", or "record of F" when named.
  std::string RecordTitle() const { return named.empty() ? "record" : "record of " + named; }

  // One line a record, entry or anomaly, each printed as it is read: no count first.
  bool Lines() const { return jsonl || (selection.Anomalies() && !json); }
};

// Decodes the log `in` (named `file`) to `out`; answers the exit status. An input that
// cannot be read twice when it must be, or a version this tool does not read, is an
// InputError.
int DecodeLogFile(InputFile& in, const std::string& file, const LogDecodeOptions& options, Console& out);

// Prints the record of a record file (or `format`'s) as JSON Lines, or the lines of
// text --anomalies asks for; answers whether what it printed was sound.
bool PrintRecordLines(const Record& record, const std::string& file, const LogDecodeOptions& options, Console& out);
// Prints a record of a log as a record of `decode LOG`, in the form the options ask
// for, as far as the selection keeps it; answers whether what it printed was sound.
// For a log that is read as it grows, where no document frames the records.
bool PrintLogRecord(const Record& record, const RecordPlace& place, const std::string& file,
                    const LogDecodeOptions& options, Console& out);

}  // namespace cli
