#pragma once
// The layout of the tool's help. `--help` lists the options and the commands; the whole
// help (`--help-all`) adds each command with its arguments and options under a heading
// of its usage, the layout the man page is made from. An option's column holds its name
// and the placeholder of its value alone; what else it needs or excludes is said in its
// description. Its lines are wrapped to `width` columns: the terminal's when standard
// output is one, else 80 (what help2man reads to make the man page, and a pipe's
// reader, gets the same help wherever it runs).
#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

namespace cli {

// The help's width: the terminal's columns when standard output is a terminal (not
// below kLeastHelpWidth, where no description would fit), else kHelpWidth.
inline constexpr std::size_t kHelpWidth = 80;
inline constexpr std::size_t kLeastHelpWidth = 50;
std::size_t HelpWidth();

// `text` with each line longer than `width` broken between words: an option's
// description goes on under its column, any other line under its own indent.
std::string WrapHelp(const std::string& text, std::size_t width, std::size_t column);

class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::size_t width);
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_option_name(const CLI::Option* option, bool positional) const override;
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
  std::string make_expanded(const CLI::App* command) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;

 private:
  std::size_t width_;
};

}  // namespace cli
