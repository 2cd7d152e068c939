#include "cli/parse_errors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "text/problem.h"

namespace cli {

namespace {

// Edits (insertion, deletion, substitution, two neighbours swapped) from `a` to `b`.
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The command the line chose, or the top when it chose none.
const CLI::App& Chosen(const CLI::App& app) {
  const auto chosen = const_cast<CLI::App&>(app).get_subcommands();
  return chosen.empty() ? app : *chosen.front();
}

// Every name an option of `command` answers to, "--log" and "-q" alike.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

std::string Suggesting(const std::string& what, const std::optional<std::string>& nearest) {
  return nearest ? what + " (did you mean " + *nearest + "?)" : what;
}

// A word the parser did not take: an unknown option, a command that is none, or an
// argument too many.
std::string Untaken(const CLI::App& app, const CLI::App& command, const std::string& word) {
  if (word.size() > 1 && word[0] == '-') {
    const std::string name = word.substr(0, word.find('='));
    return Suggesting("unknown option " + name, Nearest(name, OptionNames(command)));
  }
  if (&command == &app) return Suggesting("unknown command " + word, Nearest(word, CommandNames(app)));
  return "unexpected argument " + word;
}

// The parser's own message, in lower case where it is a word and not a placeholder
// ("FILE is required" stays).
std::string Lowered(std::string message) {
  if (message == "A subcommand is required") return "a command is required";
  if (message.size() > 1 && std::isupper(static_cast<unsigned char>(message[0])) &&
      std::islower(static_cast<unsigned char>(message[1])))
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  return message;
}

}  // namespace

std::optional<std::string> Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  std::vector<std::string> beginning;
  for (const std::string& candidate : candidates) {
    const std::size_t d = Distance(word, candidate);
    if (!best || d < bestDistance) best = candidate, bestDistance = d;
    if (candidate.starts_with(word)) beginning.push_back(candidate);
  }
  if (best && bestDistance <= std::max<std::size_t>(1, std::min<std::size_t>(3, word.size() / 3))) return best;
  if (beginning.size() == 1 && word.find_first_not_of('-') != std::string::npos) return beginning.front();
  return std::nullopt;
}

bool TellParseProblem(const CLI::App& app, const CLI::ParseError* error) {
  const CLI::App* command = &Chosen(app);
  std::vector<std::string> untaken = command->remaining();
  if (untaken.empty() && !app.remaining().empty()) command = &app, untaken = app.remaining();
  std::string what;
  if (!untaken.empty()) {
    what = Untaken(app, *command, untaken.front());
  } else if (error != nullptr) {
    what = Lowered(error->what());
  } else {
    return false;
  }
  const bool top = command == &app;
  Tell({top ? "" : command->get_name(), what});
  std::fprintf(stderr, "Try 'qordd%s --help'.\n", top ? "" : (" " + command->get_name()).c_str());
  return true;
}

}  // namespace cli
