#include "cli/help_format.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace cli {

std::size_t HelpWidth() {
  winsize size{};
  if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return kHelpWidth;
  return std::max<std::size_t>(size.ws_col, kLeastHelpWidth);
}

namespace {

// Where a line's words go on when it is broken: an option's line ("  --log PATH" padded
// to the column, then its description) under its description, any other under its
// own first word.
std::size_t ContinuedAt(const std::string& line, std::size_t column) {
  const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
  const bool option = indent == 2 && line.size() > column && line[column - 1] == ' ' && line[column] != ' ';
  return option ? column : indent;
}

void WrapLine(std::string line, std::size_t width, std::size_t column, std::string& out) {
  const std::string indent(ContinuedAt(line, column), ' ');
  while (line.size() > width) {
    // The last space that leaves the line within the width, past the indent; a word
    // longer than the width stays whole.
    std::size_t cut = line.rfind(' ', width);
    if (cut == std::string::npos || cut <= indent.size()) cut = line.find(' ', width);
    if (cut == std::string::npos) break;
    const std::size_t next = line.find_first_not_of(' ', cut);
    if (next == std::string::npos) break;
    std::size_t end = cut;
    while (end > 0 && line[end - 1] == ' ') --end;
    out += line.substr(0, end) + "\n";
    line = indent + line.substr(next);
  }
  out += line;
}

}  // namespace

std::string WrapHelp(const std::string& text, std::size_t width, std::size_t column) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    WrapLine(text.substr(at, end - at), width, column, out);
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

HelpFormatter::HelpFormatter(std::size_t width) : width_(width) {
  label("SUBCOMMAND", "COMMAND");
  label("Positionals", "Arguments");
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  return WrapHelp(CLI::Formatter::make_help(app, std::move(name), mode), width_, get_column_width());
}

// "-q, --quiet", as help is written elsewhere (and as the man page shows options), not
// the parser's "-q,--quiet".
std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
  std::string names = CLI::Formatter::make_option_name(option, positional);
  for (std::size_t at = names.find(','); at != std::string::npos; at = names.find(',', at + 2))
    names.replace(at, 1, ", ");
  return names;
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
// (its default is the description's to tell), "KEY ..." when the option takes several, "FILE..." for an
// argument that takes several, as the usage line shows it. What is required the usage shows, and an
// option's description says.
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
  if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
    out += option->get_positional() ? "..." : " ...";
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
  if (option->get_required() && !option->get_positional()) out += " (required)";
  const auto told = [&](const std::string& names) { return description.find(names) != std::string::npos; };
  if (const std::string needs = Names(option->get_needs()); !needs.empty() && !told(needs))
    out += " (with " + needs + ")";
  if (const std::string excludes = Names(option->get_excludes()); !excludes.empty() && !told(excludes))
    out += " (not with " + excludes + ")";
  return out;
}

}  // namespace cli
