#pragma once
// `qordd decode --summary`: what a record file or a record log holds, counted rather
// than shown: its records and bytes, its entries by key, the error entries' codes,
// the alerts' types and description codes, and what the decoder found fault with.
// A log is read once, a record at a time, each decoded as `decode` decodes it, so a
// log of any length is summed up in the memory of its longest record, and a pipe
// does as well as a file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "decode/selection.h"
#include "text/input_file.h"

namespace cli {

// An anomaly where it shows: its record, and the item's path from its entry down.
struct AnomalyAt {
  std::uint64_t record = 0;          // from 1
  std::size_t offset = 0;            // of the item in the record
  std::optional<std::uint32_t> key;  // of the entry it lies in; none for the record's own
  std::string field;                 // labels from the entry down, "entry > field"
  std::string text;
};

// The counts, as they stand after the records added so far.
class LogSummary {
 public:
  // How many anomalies are kept with their place; the rest are only counted.
  static constexpr std::size_t kAnomaliesKept = 5;

  // Counts the record, whose index among the input's records is `index`.
  void Add(const Record& record, std::uint64_t index);

  std::uint64_t records = 0;
  std::uint64_t recordBytes = 0;
  std::map<std::uint32_t, std::uint64_t> keys;          // entries by key
  std::map<std::uint16_t, std::uint64_t> errorCodes;    // of the 0x0901 entries
  std::map<std::uint8_t, std::uint64_t> alertTypes;     // of the 0x0406 work areas
  std::map<std::uint16_t, std::uint64_t> descriptions;  // the same
  std::uint64_t anomalies = 0;
  std::uint64_t unsoundRecords = 0;
  std::vector<AnomalyAt> firstAnomalies;

 private:
  void AddAnomalies(const Item& item, const Entry* entry, const std::string& path, std::uint64_t index);
  void Keep(AnomalyAt at);
};

// What was summed up, and from what.
struct SummaryReport {
  std::string file;
  bool log = false;             // a record log; else a record file
  std::uint32_t version = 0;    // the log's
  std::uint64_t fileBytes = 0;  // every byte of the input, a cut tail too
  std::optional<std::string> cutShort;
  bool cutWithin = true;  // the cut lies within the records selected
  LogSummary counts;

  bool Sound() const { return !(cutShort && cutWithin) && counts.unsoundRecords == 0; }
};

// A summary as counted, and how many whole records the input holds.
struct SummaryCount {
  SummaryReport report;
  std::uint64_t whole = 1;
};

// Counts what `selection` keeps of the record file or record log `in` (named `file`).
// An unreadable input, or a log version this tool does not read, is an InputError.
SummaryCount Summarize(InputFile& in, const std::string& file, const Selection& selection);

}  // namespace cli
