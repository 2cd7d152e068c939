#pragma once
// `qordd decode --summary`: what a record file or a record log holds, counted rather
// than shown: its records and bytes, its entries by key, the error entries' codes,
// the alerts' types and description codes, and what the decoder found fault with.
// A log is read once, a record at a time, each decoded as `decode` decodes it, and each
// table counts at most kDistinctMost values apart, so a log of any length and any
// number of distinct keys is summed up in the memory of its longest record and those
// tables; a pipe does as well as a file.
#include <array>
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

// How many distinct values were added, estimated in 4 KiB however many there are: a
// HyperLogLog of 4096 registers, whose estimate is off by some 1.6% (a standard
// error), and exact in practice for a few hundred values.
class DistinctEstimate {
 public:
  void Add(std::uint64_t value);
  std::uint64_t Estimate() const;

 private:
  std::array<std::uint8_t, 4096> registers_{};
};

// Counts by value: the first kDistinctMost distinct values met are counted apart,
// exactly; the entries of the values after them are counted together, and how many
// distinct values those were is estimated.
template <typename T>
class BoundedCounts {
 public:
  static constexpr std::size_t kDistinctMost = 1000;

  void Add(T value) {
    if (auto it = counted_.find(value); it != counted_.end()) {
      ++it->second;
    } else if (counted_.size() < kDistinctMost) {
      counted_.emplace(value, 1);
    } else {
      ++otherCount_;
      others_.Add(value);
    }
  }
  const std::map<T, std::uint64_t>& Counted() const { return counted_; }
  bool Empty() const { return counted_.empty(); }
  std::uint64_t OtherCount() const { return otherCount_; }  // entries of the values not counted apart
  std::uint64_t OtherDistinct() const { return otherCount_ == 0 ? 0 : others_.Estimate(); }  // about

 private:
  std::map<T, std::uint64_t> counted_;
  std::uint64_t otherCount_ = 0;
  DistinctEstimate others_;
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
  BoundedCounts<std::uint32_t> keys;          // entries by key
  BoundedCounts<std::uint16_t> errorCodes;    // of the 0x0901 entries
  BoundedCounts<std::uint8_t> alertTypes;     // of the 0x0406 work areas
  BoundedCounts<std::uint16_t> descriptions;  // the same
  std::uint64_t workAreas = 0;                // entries of key 0x0406
  std::uint64_t emptyAlerts = 0;              // of key 0x0401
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
  bool cutWithin = true;                      // the cut lies within the records selected
  std::optional<std::uint64_t> wholeRecords;  // when filters chose the records counted: how many there are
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
