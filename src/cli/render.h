#pragma once
// Decoded records for people (an indented tree, hex dumps squeezed) and for machines
// (JSON with stable keys). Renderers only render: they take what was decoded and
// answer the text to print.
#include <nlohmann/json.hpp>
#include <string>

#include "cli/decoder.h"

namespace cli {

// The record as text: a heading that begins with `title`, then each entry with its
// fields below it; `brief` keeps the entry lines only.
std::string RecordText(const Record& record, bool brief, const std::string& title = "record");
// The record as a JSON object, with the members of `more` (an object) among its own.
// Appended to `out` as it stands `level` levels deep in a document printed as
// JsonText prints, for documents printed a piece at a time.
void AppendRecordJson(std::string& out, const Record& record, const nlohmann::json& more, int level);
// The same as a document of its own, as JsonText prints it.
std::string RecordJsonText(const Record& record, const nlohmann::json& more);

// Dumps JSON as the tool prints it: indented, bytes that are not UTF-8 replaced.
std::string JsonText(const nlohmann::json& j);
// JsonText of a value that stands `depth` levels deep in a document printed the same
// way, for documents printed a piece at a time.
std::string NestedJsonText(const nlohmann::json& j, int depth);
// One line, as a value inside such a document shows it.
std::string JsonLine(const nlohmann::json& j);

}  // namespace cli
