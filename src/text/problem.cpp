/*
 * Turns a problem into one printable line. The subject is joined to the text when there is one,
 * and Escaped then runs over the whole line, so a newline inside a file name cannot split it.
 */
#include "text/problem.h"

#include <cstdio>

#include "text/standard_stream.h"

namespace cli {

std::string Problem::Line() const { return Escaped(subject.empty() ? what : subject + ": " + what, false); }

void Tell(const Problem& problem) { std::fprintf(stderr, "qordd: %s\n", problem.Line().c_str()); }

// The base class is initialised first, from copies of both strings, and only then are they moved
// into the members.
InputError::InputError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

Problem InputError::In(const std::string& file) const {
  const std::string name = InputName(file);
  return {path_.empty() ? name : name + ": " + path_, problem_};
}

std::string Escaped(std::string_view s, bool quoting) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (quoting && (c == '"' || c == '\\')) {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char x[8];
      std::snprintf(x, sizeof x, "\\x%02x", b);
      out += x;
    }
  }
  return out;
}

std::string Shown(const std::string& value) {
  const std::string_view v(value);
  // The cut is made on raw bytes before escaping, so no \xNN is split.
  if (v.size() <= kShownMost) return "\"" + Escaped(v, true) + "\"";
  return "\"" + Escaped(v.substr(0, kShownMost), true) + "\"...";
}

}  // namespace cli
