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

#include "render/render.h"
#include "text/output_file.h"
#include "text/problem.h"

namespace cli {

// What one page holds at most: records, and bytes of their JSON. A browser reads a
// page's data as one string and builds every object of it before the page shows: a
// page of 137 MB (2400 records with an alert work area, some 55 KB of JSON each)
// opens in about 4 s in headless chromium, and a string of 512 MiB no longer parses.
inline constexpr std::uint64_t kPageRecordsMost = 10000;
inline constexpr std::size_t kPageDataMost = std::size_t{128} << 20;

class ViewPage {
 public:
  // Adds the record of `file` standing at `place`; when the page cannot hold it, adds
  // nothing and answers why.
  std::optional<std::string> Add(std::span<const std::uint8_t> bytes, const std::string& file,
                                 const RecordPlace& place);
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
// come from `file`, into `path`, opened already, and puts it in place; the problem when
// it was not written (the temporary then removed).
std::optional<Problem> WriteRunPage(OutputFile& path, const std::vector<std::vector<std::uint8_t>>& records,
                                    const std::string& file);

}  // namespace cli
