#pragma once
// The tool's one way of telling what went wrong: a Problem, told as one line on
// standard error, "qordd: SUBJECT: WHAT". The subject is what the problem concerns:
// a file (with the path of the field inside it, for input), "standard output".
// Input that cannot be used is thrown as an InputError while it is read (exit status
// 2, nothing run); whatever fails once a command runs is answered as a Problem.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

struct Problem {
  std::string subject;  // empty: the problem concerns the run as a whole
  std::string what;

  // "SUBJECT: WHAT" as the terminal shows it: every byte outside printable ASCII, of a
  // name or a value, as \xNN, so that what a name holds is seen and never obeyed.
  std::string Line() const;
};

void Tell(const Problem& problem);

// A value as messages show it: quoted, bytes outside printable ASCII as \xNN, and
// cut after kShownMost characters with "..." after the closing quote.
inline constexpr std::size_t kShownMost = 60;
std::string Shown(const std::string& value);
// `s` with bytes outside printable ASCII as \xNN; quotes and backslashes escaped too
// when `quoting`.
std::string Escaped(std::string_view s, bool quoting);

// A problem with an input: the field path ("" for the file as a whole) and what.
class InputError : public std::runtime_error {
 public:
  InputError(std::string path, std::string problem);
  // The problem in `file`: its subject "FILE: PATH", or the file alone.
  Problem In(const std::string& file) const;
  // "FILE: PATH: PROBLEM", the one line a user sees.
  std::string Line(const std::string& file) const { return In(file).Line(); }

 private:
  std::string path_;
  std::string problem_;
};

}  // namespace cli
