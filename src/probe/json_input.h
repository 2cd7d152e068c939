#pragma once
// Reading the tool's JSON input files: every value is reached through a Node that
// knows its path in the file, so that any problem is told as one line naming the
// field and what is wrong with it. Unknown and repeated fields are problems too.
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/far_ptr.h"
#include "text/input_file.h"
#include "text/problem.h"

namespace cli {

// How deep a JSON document may nest: the deepest file the tool reads (a scenario's
// qualifier) is 9 levels, so anything near this is not a probe or a scenario.
inline constexpr std::size_t kMostJsonDepth = 64;

// The JSON document in `text`; a syntax error, a NUL byte, a number beyond a double,
// nesting deeper than kMostJsonDepth or a field given twice in one object is an
// InputError naming where.
nlohmann::json ParseJson(const std::string& text);

// The limits of the tool's JSON input files: the parsed document costs up to some 40
// times its file (an empty object is a map of its own), so the limits keep the worst
// file a few hundred MB in memory while any probe, with 64 KB segments in
// hexadecimal, or any scenario one writes fits.
inline constexpr InputLimit kProbeFileLimit{"a probe file", std::size_t{4} << 20, InputKind::kJson};
inline constexpr InputLimit kScenarioFileLimit{"a scenario file", std::size_t{4} << 20, InputKind::kJson};

class Node {
 public:
  Node(const nlohmann::json& value, std::string path) : value_(&value), path_(std::move(path)) {}

  const nlohmann::json& Json() const { return *value_; }
  const std::string& Path() const { return path_; }
  bool IsNull() const { return value_->is_null(); }
  [[noreturn]] void Fail(const std::string& problem) const;

  // An object none of whose fields lies outside `allowed`.
  void ExpectObject(std::initializer_list<const char*> allowed) const;
  bool Has(const char* name) const;
  std::optional<Node> Field(const char* name) const;  // nothing when absent
  Node Required(const char* name) const;
  // An array of at most `most` elements.
  std::vector<Node> Elements(std::size_t most) const;

  // A JSON integer, or a string of decimal digits or of hexadecimal digits after 0x,
  // from `least` to `most`; `belowWhy`, when given, says why a smaller one will not do.
  std::uint32_t Number(std::uint32_t most) const { return Number(0, most); }
  std::uint32_t Number(std::uint32_t least, std::uint32_t most, const char* belowWhy = nullptr) const;
  // A JSON string with no NUL in it.
  std::string Text() const;
  // A string of hexadecimal digit pairs; white space may stand between the pairs.
  std::vector<std::uint8_t> Hex() const;
  // "SSSS:OOOO", selector first, or null for 0000:0000.
  platform::FarPtr Far() const;
  // "YYYY-MM-DDTHH:MM:SS" with an optional ".hh" for hundredths.
  platform::DateTime Clock() const;

  // The value as the file has it, for messages: cut as Shown cuts.
  std::string Describe() const;

 private:
  const nlohmann::json* value_;
  std::string path_;
};

// A field's path; a name from the file is shown with bytes outside printable ASCII as
// \xNN and cut after kShownMost characters.
std::string ChildPath(const std::string& parent, const std::string& field);
std::string ElementPath(const std::string& parent, std::size_t index);

}  // namespace cli
