#pragma once
// Decoded records for people (an indented tree, hex dumps squeezed) and for machines
// (JSON with stable keys). Renderers only render: they take what was decoded and
// answer the text to print.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "decode/decoder.h"

namespace cli {

// The record as text: a heading that begins with `title`, then each entry with its
// fields below it; `brief` keeps the entry lines only.
std::string RecordText(const Record& record, bool brief, const std::string& title = "record");
// Each anomaly of the record on a line of its own, with where it is, as the summary
// lists them: "record N, offset X, 0xKKKK ENTRY > FIELD > FIELD: !! WHAT".
std::string AnomalyLinesText(const Record& record, std::uint64_t index);
// The version of the JSON schema (docs/qordd.schema.json) that every JSON document
// and JSON Lines line the tool prints follows, as its "schema_version".
inline constexpr int kSchemaVersion = 1;

// Where a record stands: its place among the records shown from 1, and the offset of
// its length word in a record log (none outside a log).
struct RecordPlace {
  std::uint64_t index = 1;
  std::optional<std::uint64_t> logOffset;
};

// The record as a JSON object, with the members of `more` (an object) among its own.
// Appended to `out` as it stands `level` levels deep in a document printed as
// JsonText prints, for documents printed a piece at a time; a level below zero (as
// kJsonLine) writes it on one line, as JsonLine does.
inline constexpr int kJsonLine = -(1 << 20);
void AppendRecordJson(std::string& out, const Record& record, const RecordPlace& place, const nlohmann::json& more,
                      int level);
// An entry as the record's "entries" hold it, with the members of `more` among its own.
void AppendEntryJson(std::string& out, const Entry& entry, const nlohmann::json& more, int level);
// The record as a document of its own, as JsonText prints it.
std::string RecordJsonText(const Record& record, const RecordPlace& place, const nlohmann::json& more);
// The document of `members` (an object) with the record, or null, among them as `name`.
// `recordMembers` go among the record's own.
std::string DocumentJsonText(const nlohmann::json& members, std::string_view name, const Record* record,
                             const RecordPlace& place, const nlohmann::json& recordMembers = nlohmann::json::object());

// Dumps JSON as the tool prints it: indented, bytes that are not UTF-8 replaced.
std::string JsonText(const nlohmann::json& j);
// JsonText of a value that stands `depth` levels deep in a document printed the same
// way, for documents printed a piece at a time.
std::string NestedJsonText(const nlohmann::json& j, int depth);
// One line, as a value inside such a document shows it.
std::string JsonLine(const nlohmann::json& j);

}  // namespace cli
