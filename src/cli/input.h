#pragma once
// Reading the tool's JSON input files: every value is reached through a Node that
// knows its path in the file, so that any problem is told as one line naming the
// field and what is wrong with it. Unknown and repeated fields are problems too.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/far_ptr.h"

namespace cli {

// A problem with an input: the field path ("" for the file as a whole) and what.
class InputError : public std::runtime_error {
 public:
  InputError(std::string path, std::string problem);
  const std::string& Path() const { return path_; }
  const std::string& Problem() const { return problem_; }
  // "FILE: PATH: PROBLEM", the one line a user sees.
  std::string Line(const std::string& file) const;

 private:
  std::string path_;
  std::string problem_;
};

// The JSON document in `text`; a syntax error or a field given twice in one object
// is an InputError.
nlohmann::json ParseJson(const std::string& text);
// The contents of a file; an InputError with an empty path when it cannot be read.
std::string ReadFile(const std::string& file);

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

  // A JSON integer, or a string of decimal digits or of hexadecimal digits after 0x.
  std::uint32_t Number(std::uint32_t most) const;
  // A JSON string with no NUL in it.
  std::string Text() const;
  // A string of hexadecimal digit pairs; white space may stand between the pairs.
  std::vector<std::uint8_t> Hex() const;
  // "SSSS:OOOO", selector first, or null for 0000:0000.
  platform::FarPtr Far() const;
  // "YYYY-MM-DDTHH:MM:SS" with an optional ".hh" for hundredths.
  platform::DateTime Clock() const;

 private:
  std::string Describe() const;  // the value as the file has it, for messages

  const nlohmann::json* value_;
  std::string path_;
};

std::string ChildPath(const std::string& parent, const std::string& field);
std::string ElementPath(const std::string& parent, std::size_t index);

}  // namespace cli
