#pragma once
// The record viewer: one self-contained HTML page of records (the page's files from
// src/cli/view/, built in), showing each record as a list row, a field tree, its
// bytes and a map of its alert work area. The page's data is the decoder's JSON, the
// same record objects `decode --json` prints, in a document of form "view".
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/problem.h"
#include "cli/render.h"

namespace cli {

// The most records one page holds: a browser given more becomes too slow to read them.
inline constexpr std::uint64_t kPageRecordsMost = 10000;

class ViewPage {
 public:
  // Adds the record of `file` standing at `place`; false, adding nothing, when the
  // page holds kPageRecordsMost already.
  bool Add(std::span<const std::uint8_t> bytes, const std::string& file, const RecordPlace& place);
  // Adds what the page says of an input: "file", "input", "version", "records", "cut_short".
  void AddInput(const nlohmann::json& input) { inputs_.push_back(input); }
  std::uint64_t Records() const { return records_; }
  // The whole page.
  std::string Text() const;

 private:
  std::string recordsJson_;  // the records' objects, each followed by a comma
  std::uint64_t records_ = 0;
  nlohmann::json inputs_ = nlohmann::json::array();
};

// JSON text made safe inside an HTML script element: every "<" is written as the
// escape \u003c, which JSON reads as the same character, so no text in a record can
// end the element or open a comment.
std::string ScriptSafe(std::string json);

// Writes the page of a run's delivered records, in the order delivered, each said to
// come from `file`; the problem when it was not written.
std::optional<Problem> WriteRunPage(const std::string& path, const std::vector<std::vector<std::uint8_t>>& records,
                                    const std::string& file);

}  // namespace cli
