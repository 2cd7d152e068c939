#pragma once
// What the in-process reader targets check of what a reader gave back: a finding is
// told on standard error and aborts, which libFuzzer keeps as a crash.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/json_check.h"

namespace fuzzing {

[[noreturn]] inline void Finding(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", target, what.c_str());
  std::abort();
}

// A message the tool tells as one line.
inline void ExpectOneLine(const char* target, const std::string& line) {
  if (line.find('\n') != std::string::npos) Finding(target, "a message of more than one line: " + line);
}

// Text the tool printed as JSON, checked to read back; `line` when it must be a single
// line. Only checked, not built: a document of a record is hundreds of values, and
// building them would be most of what an input costs.
inline void ExpectJson(const char* target, std::string_view text, bool line = false) {
  if (line && text.find('\n') != std::string_view::npos) Finding(target, "a JSON line with a line break in it");
  if (!ReadsBackAsJson(text))
    Finding(target, "printed JSON that does not parse back: " + std::string(text.substr(0, 200)));
}

// The same, read back as a document, for a check that looks into it.
inline nlohmann::json ReadJson(const char* target, std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) Finding(target, "printed JSON that does not parse back: " + std::string(text.substr(0, 200)));
  return j;
}

}  // namespace fuzzing
