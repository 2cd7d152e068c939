/*
 * Prints a Problem's line, newline added, to standard error.
 */
#include "cli/problem.h"

#include <cstdio>

namespace cli {

void Tell(const Problem& problem) { std::fprintf(stderr, "qordd: %s\n", problem.Line().c_str()); }

}  // namespace cli
