#pragma once
// Counts and notes in the tool's sentences: "1 record", "3 records", and two notes
// joined with a semicolon.
#include <cstdint>
#include <string>

namespace cli {

// `n` and the noun that goes with it: `one` for 1, `many` for any other count.
inline std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Two notes as one, "a; b"; either alone when the other is empty.
inline std::string Joined(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

}  // namespace cli
