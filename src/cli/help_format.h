#pragma once
// The layout of the tool's help. `--help` lists the options and the commands; the whole
// help (`--help-all`) adds each command with its arguments and options under a heading
// of its usage, the layout the man page is made from. An option's column holds its name
// and the placeholder of its value alone; what else it needs or excludes is said in its
// description.
#include <CLI/CLI.hpp>
#include <string>

namespace cli {

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter();
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
  std::string make_expanded(const CLI::App* command) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
};

}  // namespace cli
