#pragma once
// The record viewer: one self-contained HTML page of records (the page's files from
// src/cli/view/, built in), showing each record as a list row, a field tree, its
// bytes and a map of its alert work area. The page's data is the decoder's JSON, the
// same record objects `decode --json` prints, in a document of form "view".
#include <cstdint>
#include <functional>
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
// How much of the page's data is kept in memory before it all goes to a temporary file.
inline constexpr std::size_t kPageHeldMost = std::size_t{1} << 20;

// A page as its records are added: their JSON is kept in an unlinked temporary file,
// not in memory, so that a page costs the memory of one record however many it holds.
class ViewPage {
 public:
  ViewPage() = default;
  ~ViewPage();
  ViewPage(const ViewPage&) = delete;
  ViewPage& operator=(const ViewPage&) = delete;

  // Adds the record of `file` standing at `place`; when the page cannot hold it, adds
  // nothing and answers why. When its data cannot be kept aside (a full disk, a file-size
  // limit), nothing more is added and Write tells it as a failed write of the page.
  std::optional<std::string> Add(std::span<const std::uint8_t> bytes, const std::string& file,
                                 const RecordPlace& place);
  // Adds what the page says of an input: "file", "input", "version", "records", "cut_short".
  void AddInput(const nlohmann::json& input) { inputs_.push_back(input); }
  std::uint64_t Records() const { return records_; }
  // Writes the whole page into `file`, opened already, and puts it in place; the problem
  // when it was not written (the temporary then removed).
  std::optional<Problem> Write(OutputFile& file) const;
  // The whole page, handed to `put` a piece at a time in order; 0, or the errno of what
  // failed (a `put` that fails answers its own, and nothing more is handed).
  int Emit(const std::function<int(std::span<const std::uint8_t>)>& put) const;

 private:
  // The records' objects, each followed by a comma: in `held_` while they take at most
  // kPageHeldMost bytes, then all of them in the temporary file `spool_`.
  std::string held_;
  int spool_ = -1;
  std::uint64_t spooled_ = 0;  // bytes of them
  std::uint64_t records_ = 0;
  std::string spoolFailure_;  // why the records' objects could not be kept; then no more are added
  nlohmann::json inputs_ = nlohmann::json::array();
};

// JSON text made safe inside an HTML script element: every "<" is written as the
// escape \u003c, which JSON reads as the same character, so no text in a record can
// end the element or open a comment.
std::string ScriptSafe(std::string json);

// The page of a run's delivered records (`run --view`), added as they are delivered,
// each said to come from `file`. Once a record would take the page past what it
// holds, no page will be written: that is answered at once, and the records after it
// are no longer added.
class RunPage {
 public:
  // `out` is the page's file, opened already, as the log is, before the run.
  RunPage(OutputFile& out, std::string file) : out_(out), file_(std::move(file)) {}
  // Adds the record delivered `index`th (from 1); the problem, once, when the page
  // cannot hold it and will not be written.
  std::optional<Problem> Add(std::span<const std::uint8_t> bytes, std::uint64_t index);
  // Writes the page; the problem when it was not written, or was given up.
  std::optional<Problem> Write();
  bool GivenUp() const { return givenUp_.has_value(); }

 private:
  OutputFile& out_;
  std::string file_;
  std::optional<ViewPage> page_{std::in_place};
  std::uint64_t records_ = 0;
  std::optional<Problem> givenUp_;
};

}  // namespace cli
