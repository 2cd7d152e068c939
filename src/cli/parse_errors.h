#pragma once
// The argument parser's complaints told in the tool's one style: "qordd: COMMAND: what",
// in lower case, an unknown command or option named with its nearest match, and then
// the help to read ("Try 'qordd run --help'.").
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Of `candidates`, the one `word` was most likely meant to be: a small edit away, or the
// only one it begins; none when nothing is near.
std::optional<std::string> Nearest(const std::string& word, const std::vector<std::string>& candidates);

// Tells what is wrong with the command line `app` parsed: a word it did not take, else
// `error` (when the parse threw), in the tool's style. Answers whether anything was told.
bool TellParseProblem(const CLI::App& app, const CLI::ParseError* error);

}  // namespace cli
