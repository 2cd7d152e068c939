#include "cli/help_format.h"

namespace cli {

HelpFormatter::HelpFormatter() { label("SUBCOMMAND", "COMMAND"); }

std::string HelpFormatter::make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const {
  const std::vector<const CLI::App*> commands = app->get_subcommands({});
  if (commands.empty()) return {};
  std::string out = "\nCommands:\n";
  for (const CLI::App* command : commands) out += make_subcommand(command);
  if (mode != CLI::AppFormatMode::All) return out;
  for (const CLI::App* command : commands) out += "\n" + make_expanded(command);
  return out;
}

// "qordd format [OPTIONS] FILE:", the description indented below it, a blank line, then
// the arguments and options one a line: a heading line ending in a colon with an
// indented line under it is a subsection of the man page, and the blank line keeps the
// description a paragraph of its own.
std::string HelpFormatter::make_expanded(const CLI::App* command) const {
  std::string usage = make_usage(command, command->get_parent()->get_name() + " " + command->get_name());
  usage = usage.substr(usage.find(' ') + 1);  // without "Usage: "
  usage.back() = ':';
  std::string out = usage + "\n  " + command->get_description() + "\n\n";
  for (const CLI::Option* option : command->get_options()) {
    if (option == command->get_help_ptr() || option == command->get_help_all_ptr()) continue;
    out += make_option(option, option->get_positional());
  }
  return out;
}

}  // namespace cli
