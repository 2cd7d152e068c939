#pragma once
// What `decode` and `format` show of their records: a range of records, entries by key
// or by error code, only what is not sound. Applied to a decoded record before it is
// rendered, so the renderers show whatever they are given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "text/problem.h"

namespace cli {

// The options as given on the command line, one grammar for every command.
struct SelectionOptions {
  std::optional<std::string> records;   // "N", "N-M" or "N-", from 1
  std::vector<std::string> keys;        // 0x0901, 2305 or a key's name
  std::vector<std::string> errorCodes;  // 0x0301 or 769
  bool anomalies = false;
};

// An option that does not parse: "--record", and what is wrong with its value.
struct OptionError {
  Problem problem;
};

class Selection {
 public:
  Selection() = default;
  // The selection the options ask for; an option that does not parse is an OptionError.
  static Selection Parse(const SelectionOptions& options);

  bool Takes(std::uint64_t index) const;  // the record range holds it
  bool After(std::uint64_t index) const;  // every record the range holds comes before it
  // When the range asks for records beyond the `whole` ones there are: what it asks, for
  // the one line that says so.
  std::optional<std::string> Beyond(std::uint64_t whole) const;
  bool ReachesPast(std::uint64_t whole) const;  // the range goes on after record `whole`
  bool Anomalies() const { return anomalies_; }
  // Whether it leaves anything out: a range, keys, error codes or anomalies asked for.
  bool Filters() const { return ranged_ || !keys_.empty() || !codes_.empty() || anomalies_; }

  // Keeps of `record` what is selected: the entries of the keys and error codes, and
  // with Anomalies() only the items on the way to one. False when nothing of it is shown.
  bool Apply(Record& record) const;

 private:
  bool TakesEntry(const Entry& e) const;

  std::uint64_t first_ = 1;
  std::optional<std::uint64_t> last_;  // none: to the end
  bool ranged_ = false;
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint32_t> codes_;
  bool anomalies_ = false;
};

}  // namespace cli
