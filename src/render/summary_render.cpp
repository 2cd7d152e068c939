/*
 * Renders one summary report in two forms from the same counts: aligned text tables for people and
 * a JSON document for scripts. The text starts with a block of totals, adds tables only for counts
 * that have something in them, and ends with the first anomalies. The JSON keeps all its members
 * whatever the counts, with empty lists and nulls where the text leaves things out. Values past
 * the limit of a bounded count are folded into one "other" row or object, so both forms still
 * account for them.
 */
#include "render/summary_render.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "decode/alert_code_points.h"
#include "decode/record_tables.h"
#include "render/render.h"
#include "text/hex_text.h"
#include "text/text_style.h"
#include "text/words.h"

namespace cli {

namespace {

// `digits` is the least number of digits after the 0x, not a limit: 0x1f with 4 gives "0x001f",
// while 0x12345 with 4 keeps all five. The buffer has room for 13 digits besides the prefix and
// the ending null; snprintf would cut a longer result.
std::string HexCode(unsigned v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*x", digits, v);
  return b;
}

// The row of a table's values not counted apart, after the values that were.
template <typename T>
std::optional<std::vector<std::string>> OtherRow(const BoundedCounts<T>& counts, const char* what) {
  // No value means no row: the optional overload of Table::Row drops it, so callers pass the
  // result on untested. The three cells match the three columns of the count tables.
  if (counts.OtherCount() == 0) return std::nullopt;
  return std::vector<std::string>{"other",
                                  "about " + std::to_string(counts.OtherDistinct()) + " more " + what +
                                      ", past the first " + std::to_string(counts.kDistinctMost),
                                  std::to_string(counts.OtherCount())};
}

// The same in JSON: null when every value was counted apart.
template <typename T>
nlohmann::json OtherJson(const BoundedCounts<T>& counts) {
  if (counts.OtherCount() == 0) return nullptr;
  return {{"count", counts.OtherCount()}, {"distinct_about", counts.OtherDistinct()}};
}

// Rows of cells laid out in columns two spaces apart, each padded to its widest cell;
// a table of counts aligns its last column, the count, right.
class Table {
 public:
  // An empty heading adds no row, so the first data row then takes its place in setting the number
  // of columns.
  explicit Table(std::vector<std::string> heading, bool counts = true) : counts_(counts) {
    if (!heading.empty()) rows_.push_back(std::move(heading));
  }
  void Row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  void Row(std::optional<std::vector<std::string>> cells) {
    // Moving the vector out picks the plain overload, so this doesn't call itself.
    if (cells) Row(std::move(*cells));
  }

  // Needs at least one row, and no row may have more cells than the first, which sizes `widths`.
  // Widths are counted in bytes, so a cell with characters beyond ASCII lines up less exactly.
  std::string Text() const {
    std::vector<std::size_t> widths(rows_.front().size(), 0);
    for (const auto& r : rows_)
      for (std::size_t i = 0; i < r.size(); ++i) widths[i] = std::max(widths[i], r[i].size());
    std::string out;
    for (const auto& r : rows_) {
      std::string line;
      for (std::size_t i = 0; i < r.size(); ++i) {
        // The last cell is padded before its text or not at all, so padding never trails a line.
        // Under the heading "count" (5 wide) the count 42 gets three spaces before it, besides the
        // gap of two.
        const std::size_t pad = widths[i] - r[i].size();
        const bool last = i + 1 == r.size();
        line += "  ";
        if (last && counts_) line.append(pad, ' ');
        line += r[i];
        if (!last) line.append(pad, ' ');
      }
      out += line + "\n";
    }
    return out;
  }

 private:
  bool counts_;
  std::vector<std::vector<std::string>> rows_;
};

std::string Where(const AnomalyAt& a) {
  std::string s = "record " + std::to_string(a.record) + ", offset ";
  AppendOffset(s, a.offset, 0);
  s += ", ";
  // An anomaly without a key goes straight from the offset to the field name.
  if (a.key) s += HexCode(*a.key, 4) + " ";
  return s + a.field;
}

std::string HeadText(const SummaryReport& r) {
  const LogSummary& c = r.counts;
  std::string out = Heading("summary of " + r.file + ": " +
                            (r.log ? "record log, version " + std::to_string(r.version) : std::string("record file"))) +
                    "\n";
  // The last column holds phrases here, not counts, so it is aligned left.
  Table head({}, false);
  // Empty unless the report gives a whole count, and that also decides the filter wording below.
  // For a log, 5 records of 12 read "5 of 12 whole, kept by the filters"; without the whole count,
  // "5 whole".
  const std::string of = r.wholeRecords ? " of " + std::to_string(*r.wholeRecords) : "";
  head.Row({"records",
            std::to_string(c.records) + of + (r.log ? " whole" : "") + (of.empty() ? "" : ", kept by the filters")});
  head.Row(
      {"bytes", std::to_string(c.recordBytes) +
                    (r.log ? " in the records, " + std::to_string(r.fileBytes) + " in the log" : " in the record")});
  if (r.log) head.Row({"cut short", r.cutShort ? *r.cutShort : "no"});
  head.Row({"alerts", Plural(c.workAreas, "work area", "work areas") + " (" + HexCode(QORDD_KEY_ALERT_WORK_AREA, 4) +
                          "), " + Plural(c.emptyAlerts, "empty alert block", "empty alert blocks") + " (" +
                          HexCode(QORDD_KEY_EMPTY_ALERT, 4) + ")"});
  head.Row({"anomalies", c.anomalies == 0
                             ? std::string("none")
                             : std::to_string(c.anomalies) + " in " + Plural(c.unsoundRecords, "record", "records")});
  out += head.Text();
  return out;
}

std::string AnomaliesText(const LogSummary& c) {
  if (c.firstAnomalies.empty()) return "";
  // The list may hold fewer anomalies than were counted, and the title then says so: 30 counted
  // with 20 listed reads "the first 20 anomalies". The full count stands in the head block.
  std::string out = c.anomalies > c.firstAnomalies.size()
                        ? "\nthe first " + std::to_string(c.firstAnomalies.size()) + " anomalies\n"
                        : std::string("\nanomalies\n");
  for (const AnomalyAt& a : c.firstAnomalies) out += "  " + Where(a) + ": " + Anomaly(a.text) + "\n";
  return out;
}

}  // namespace

std::string SummaryReportText(const SummaryReport& r) {
  const LogSummary& c = r.counts;
  std::string out = HeadText(r);
  // Each table is skipped when its count is empty, so a heading never stands over nothing here.
  if (!c.keys.Empty()) {
    Table t({"key", "entry", "count"});
    for (const auto& [key, n] : c.keys.Counted()) {
      // The lookup gives null for a key the table doesn't know; the row stays, with its code in
      // hex to tell it by.
      const KeyInfo* info = FindKey(key);
      t.Row({HexCode(key, 4), info ? info->label : "unknown key", std::to_string(n)});
    }
    t.Row(OtherRow(c.keys, "keys"));
    out += "\n" + t.Text();
  }
  if (!c.errorCodes.Empty()) {
    Table t({"error code", "meaning", "count"});
    for (const auto& [code, n] : c.errorCodes.Counted()) {
      const CodeInfo* info = FindErrorCode(code);
      t.Row({HexCode(code, 4), info ? info->meaning : "not an error code", std::to_string(n)});
    }
    t.Row(OtherRow(c.errorCodes, "codes"));
    out += "\n" + t.Text();
  }
  // This one test covers both alert tables: descriptions are shown only when some alert type was
  // counted.
  if (!c.alertTypes.Empty()) {
    Table t({"alert type", "meaning", "count"});
    for (const auto& [type, n] : c.alertTypes.Counted())
      t.Row({HexCode(type, 2), alert_names::AlertTypeLabel(type), std::to_string(n)});
    t.Row(OtherRow(c.alertTypes, "types"));
    out += "\n" + t.Text();
    Table d({"alert description", "class", "count"});
    for (const auto& [code, n] : c.descriptions.Counted())
      d.Row({HexCode(code, 4), alert_names::DescriptionClass(code), std::to_string(n)});
    d.Row(OtherRow(c.descriptions, "descriptions"));
    out += "\n" + d.Text();
  }
  return out + AnomaliesText(c);
}

std::string SummaryReportJson(const SummaryReport& r) {
  const LogSummary& c = r.counts;
  // Explicit arrays, so that a summary with nothing counted prints [] and not null.
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& [key, n] : c.keys.Counted()) {
    const KeyInfo* info = FindKey(key);
    entries.push_back({{"key", key},
                       {"key_hex", HexCode(key, 4)},
                       {"name", info ? info->name : "unknown"},
                       {"label", info ? info->label : "unknown key"},
                       {"count", n}});
  }
  nlohmann::json codes = nlohmann::json::array();
  for (const auto& [code, n] : c.errorCodes.Counted()) {
    const CodeInfo* info = FindErrorCode(code);
    // An unknown code has a null meaning here, where the text prints "not an error code". Unknown
    // keys differ: their name and label stay strings in both forms.
    codes.push_back({{"code", code},
                     {"code_hex", HexCode(code, 4)},
                     {"meaning", info ? nlohmann::json(info->meaning) : nlohmann::json()},
                     {"count", n}});
  }
  nlohmann::json types = nlohmann::json::array(), descriptions = nlohmann::json::array();
  // An empty label becomes null, so a script can tell a missing name without comparing strings.
  // Both branches build a JSON value because the conditional needs one type.
  const auto orNull = [](const std::string& label) { return label.empty() ? nlohmann::json() : nlohmann::json(label); };
  for (const auto& [type, n] : c.alertTypes.Counted())
    types.push_back({{"type", type},
                     {"type_hex", HexCode(type, 2)},
                     {"label", orNull(alert_names::AlertTypeLabel(type))},
                     {"count", n}});
  for (const auto& [code, n] : c.descriptions.Counted())
    descriptions.push_back({{"code", code},
                            {"code_hex", HexCode(code, 4)},
                            {"class", orNull(alert_names::DescriptionClass(code))},
                            {"count", n}});
  nlohmann::json first = nlohmann::json::array();
  for (const AnomalyAt& a : c.firstAnomalies)
    first.push_back({{"record", a.record},
                     {"offset", a.offset},
                     {"key", a.key ? nlohmann::json(*a.key) : nlohmann::json()},
                     {"field", a.field},
                     {"text", a.text}});
  // The lists built above are moved in and must not be read after this. "version" is null for a
  // record file, which has no log version to give, while "file_bytes" is given for both kinds of
  // input.
  nlohmann::json j = {
      {"schema_version", 1},
      {"form", "summary"},
      {"file", r.file},
      {"input", r.log ? "log" : "record"},
      {"version", r.log ? nlohmann::json(r.version) : nlohmann::json()},
      {"records", c.records},
      {"record_bytes", c.recordBytes},
      {"file_bytes", r.fileBytes},
      {"cut_short", r.cutShort ? nlohmann::json(*r.cutShort) : nlohmann::json()},
      {"entries", std::move(entries)},
      {"entries_other", OtherJson(c.keys)},
      {"error_codes", std::move(codes)},
      {"error_codes_other", OtherJson(c.errorCodes)},
      {"alerts",
       {{"work_areas", c.workAreas},
        {"empty", c.emptyAlerts},
        {"types", std::move(types)},
        {"types_other", OtherJson(c.alertTypes)},
        {"descriptions", std::move(descriptions)},
        {"descriptions_other", OtherJson(c.descriptions)}}},
      {"anomalies", {{"count", c.anomalies}, {"records", c.unsoundRecords}, {"first", std::move(first)}}},
      {"sound", r.Sound()},
  };
  // The file name may hold bytes that are not UTF-8. JsonText replaces them, where the library's
  // default dump would throw.
  return JsonText(j);
}

}  // namespace cli
