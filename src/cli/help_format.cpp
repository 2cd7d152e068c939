#include "cli/help_format.h"

#include <set>

namespace cli {

HelpFormatter::HelpFormatter() {
  label("SUBCOMMAND", "COMMAND");
  label("Positionals", "Arguments");
}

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

// "--log PATH", "--color[=WHEN]" when a value comes only after "=", "--emit-raw [PATH]" when the value may be left out
// (its default is the description's to tell), "KEY ..." when the option takes several, "FILE REQUIRED".
std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  if (option->get_type_size() == 0) return {};
  std::string out;
  const std::string placeholder = get_label(option->get_type_name());
  const bool optional = option->get_expected_min() == 0;
  if (placeholder.starts_with("[="))
    out += placeholder;  // "--color[=WHEN]": a value only after "="
  else if (!placeholder.empty())
    out += optional ? " [" + placeholder + "]" : " " + placeholder;
  if (!optional && !option->get_default_str().empty()) out += "=" + option->get_default_str();
  if (option->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
  if (option->get_required()) out += " " + get_label("REQUIRED");
  return out;
}

namespace {

std::string Names(const std::set<CLI::Option*>& options) {
  std::string out;
  for (const CLI::Option* option : options) out += (out.empty() ? "" : ", ") + option->get_name();
  return out;
}

}  // namespace

// Said unless the description says it already, naming the options.
std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
  const std::string& description = option->get_description();
  std::string out = description;
  const auto told = [&](const std::string& names) { return description.find(names) != std::string::npos; };
  if (const std::string needs = Names(option->get_needs()); !needs.empty() && !told(needs))
    out += " (with " + needs + ")";
  if (const std::string excludes = Names(option->get_excludes()); !excludes.empty() && !told(excludes))
    out += " (not with " + excludes + ")";
  return out;
}

}  // namespace cli
