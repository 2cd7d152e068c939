#pragma once
// The tool's one way of telling what went wrong: a Problem, told as one line on
// standard error, "qordd: SUBJECT: WHAT". The subject is what the problem concerns:
// a file (with the path of the field inside it, for input), "standard output".
// Input that cannot be used is thrown as an InputError while it is read (exit status
// 2, nothing run); whatever fails once a command runs is answered as a Problem.
#include <string>

namespace cli {

struct Problem {
  std::string subject;  // empty: the problem concerns the run as a whole
  std::string what;

  std::string Line() const { return subject.empty() ? what : subject + ": " + what; }
};

void Tell(const Problem& problem);

}  // namespace cli
